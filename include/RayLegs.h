#ifndef ORVEX_RAYLEGS_H
#define ORVEX_RAYLEGS_H

#include "PlaneIndex.h"
#include "TRay.h"

// Reflections in a row at one point (an edge or a corner), or found in a
// row by the edge search alone, after which a ray is given up as lost.
constexpr unsigned int kMaxEdgeTurns = 64;
// Legs over which the plain searches follow a ray ahead (see FollowRay).
constexpr unsigned int kLookAheadLegs = 2 * kMaxEdgeTurns;

// The plane that the plain searches find for a leg, which do not know where
// the ray came from: Nearest, else NearestAtEdge while the ray has not
// turned kMaxEdgeTurns times in a row by it (`edgeTurns` counts them).
inline int PlainNearest(const PlaneIndex& index, const TVector& dir, const TPoint3D& pos, unsigned int excluded,
                        TPoint3D& hit, double& distance, unsigned int& edgeTurns) {
    int P = index.Nearest(dir, pos, excluded, hit, distance);
    if (P < 0 && edgeTurns < kMaxEdgeTurns) {
        P = index.NearestAtEdge(dir, pos, excluded, nullptr, hit, distance);
        edgeTurns = P >= 0 ? edgeTurns + 1 : 0;
    } else {
        edgeTurns = 0;
    }
    return P;
}

// Whether the plain searches fail a ray that they send from `start` along
// dir to plane P, met at pos `distance` away (edgeTurns and atPoint as the
// leg loop counts them with this leg): they lose it within kLookAheadLegs
// legs, or keep turning it at one point more than kMaxEdgeTurns times in a
// row, or it leaves the point of `start` through a plane there out of the
// side that `from` (where it came to `start` from through the room) lies on
// (PlaneIndex::GoesThrough): a ray turned at an edge where a partition
// meets the ceiling goes on into the room beyond. The specular path only,
// as the leg loop reflects it.
inline bool PlainSearchesFailIt(const PlaneIndex& index, const TPoint3D& from, const TPoint3D& start,
                                TVector dir, unsigned int P, TPoint3D pos, double distance,
                                unsigned int edgeTurns, unsigned int atPoint) {
    // Whether the ray has left the point of `start`.
    bool left = distance > index.SamePoint();
    if (left && index.GoesThrough(dir, start, from)) return true;
    for (unsigned int leg = 0; leg < kLookAheadLegs; leg++) {
        const TVector n = index.Normal(P);
        dir = dir - (n * 2.0) * (dir * n);
        TPoint3D hit;
        const int next = PlainNearest(index, dir, pos, P, hit, distance, edgeTurns);
        if (next < 0) return true;
        atPoint = distance > index.SamePoint() ? 0 : atPoint + 1;
        if (atPoint > kMaxEdgeTurns) return true;
        if (!left && distance > index.SamePoint()) {
            left = true;
            if (index.GoesThrough(dir, pos, from)) return true;
        }
        P = (unsigned int)next;
        pos = hit;
    }
    return false;
}

// The leg loop shared by the ray tracer, its modal variant and the
// mean-free-path estimate: from the ray's position, the receivers' tests,
// the nearest plane ahead (or the plane of an edge that the ray would
// otherwise slip past, NearestAtEdge), the arrivals of the leg, the
// reflection, and the stop rules, until a rule stops the ray. Where they differ is left to the
// caller's rules, an object with these members:
//
//   void Receive(const Raio_st& ray, unsigned n)
//       which receivers this leg passes (before the plane search);
//   int Accept(int P, unsigned n)
//       the plane the ray reflects on, given the nearest plane P (-1: none);
//   void Record(const Raio_st& ray, unsigned n, int P, double distance)
//       the leg's arrivals, P and its distance screening the receivers;
//   void Reflect(Raio_st& ray, int P, const TPoint3D& hit, unsigned n, const TPoint3D& from)
//       the reflection on plane P at hit (n reflections before it), the ray
//       having come to hit from `from` through the room (the start of its
//       last leg longer than the index's SamePoint(), see below);
//   void Met(int P)
//       the nearest plane of the leg (counted by the caller, per work set);
//   bool Stop(const Raio_st& ray, unsigned n, int P)
//       whether the ray ends after this leg (n now counts its reflection).
//
// Where a ray meets an edge or a corner exactly, the searches are told
// where it came from (the start of its last leg longer than SamePoint()),
// which tells the room's side of every plane meeting there: it turns on the
// planes it heads out through and on no other. Where that decides otherwise
// than the plain searches, the plain answer is kept unless the plain
// searches would lose the ray within kLookAheadLegs legs or send it from
// that point through a plane meeting there (into the room beyond a
// partition): a ray that they keep on its side of every plane takes the
// path it always took.
//
// The loop reads the index only; everything it changes is the ray and what
// the rules change. Returns the number of reflections.
template <class Rules>
unsigned int FollowRay(const PlaneIndex& index, Raio_st& ray, Rules& rules) {
    unsigned int excluded = index.PlaneCount();  // none on the first leg
    unsigned int n = 0;
    // Reflections in a row at one point: a ray that runs into an edge or a
    // corner turns there a few times, once on each plane it heads out
    // through; one that keeps turning is given up.
    unsigned int atPoint = 0;
    // Reflections in a row found by the plain edge search (PlainNearest).
    unsigned int edgeTurns = 0;
    // Where the ray came to its position from through the room: the start
    // of its last leg longer than the index's SamePoint(). Turns at an edge
    // or a corner leave it as it was.
    TPoint3D from = ray.p;
    for (;;) {
        rules.Receive(ray, n);
        TPoint3D hit;
        double distance = 0.0;
        bool ruled = false;
        int P = index.Nearest(ray.v, ray.p, excluded, &from, hit, distance, &ruled);
        if (P < 0) {
            P = index.NearestAtEdge(ray.v, ray.p, excluded, &from, hit, distance);
            ruled = true;
        }
        if (!ruled) {
            edgeTurns = 0;
        } else {
            TPoint3D plainHit;
            double plainDistance = 0.0;
            const int plain = PlainNearest(index, ray.v, ray.p, excluded, plainHit, plainDistance, edgeTurns);
            const unsigned int plainAtPoint = plainDistance > index.SamePoint() ? 0 : atPoint + 1;
            if (plain >= 0 && (plain != P || !(plainHit == hit) || plainDistance != distance) &&
                plainAtPoint <= kMaxEdgeTurns &&
                !PlainSearchesFailIt(index, from, ray.p, ray.v, (unsigned int)plain, plainHit, plainDistance,
                                     edgeTurns, plainAtPoint)) {
                P = plain;
                hit = plainHit;
                distance = plainDistance;
            }
        }
        if (P < 0 || distance > index.SamePoint())
            atPoint = 0;
        else if (++atPoint > kMaxEdgeTurns)
            P = -1;
        if (P >= 0) rules.Met(P);
        P = rules.Accept(P, n);
        rules.Record(ray, n, P, distance);
        if (P >= 0) {
            if (distance > index.SamePoint()) from = ray.p;
            rules.Reflect(ray, P, hit, n, from);
            n++;
            excluded = (unsigned int)P;
        }
        if (rules.Stop(ray, n, P)) return n;
    }
}

#endif
