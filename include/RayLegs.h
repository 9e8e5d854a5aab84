#ifndef ORVEX_RAYLEGS_H
#define ORVEX_RAYLEGS_H

#include "PlaneIndex.h"
#include "TRay.h"

// Reflections in a row at an edge after which a ray is given up as lost.
constexpr unsigned int kMaxEdgeTurns = 64;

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
//   void Reflect(Raio_st& ray, int P, const TPoint3D& hit, unsigned n)
//       the reflection on plane P at hit (n reflections before it);
//   void Met(int P)
//       the nearest plane of the leg (counted by the caller, per work set);
//   bool Stop(const Raio_st& ray, unsigned n, int P)
//       whether the ray ends after this leg (n now counts its reflection).
//
// The loop reads the index only; everything it changes is the ray and what
// the rules change. Returns the number of reflections.
template <class Rules>
unsigned int FollowRay(const PlaneIndex& index, Raio_st& ray, Rules& rules) {
    unsigned int excluded = index.PlaneCount();  // none on the first leg
    unsigned int n = 0;
    // Reflections in a row at edges that Nearest missed: a ray caught in a
    // wedge turns a few times at its edge; one that keeps turning is given up.
    unsigned int atEdge = 0;
    for (;;) {
        rules.Receive(ray, n);
        TPoint3D hit;
        double distance = 0.0;
        int P = index.Nearest(ray.v, ray.p, excluded, hit, distance);
        if (P < 0 && atEdge < kMaxEdgeTurns) {
            P = index.NearestAtEdge(ray.v, ray.p, excluded, hit, distance);
            atEdge = P >= 0 ? atEdge + 1 : 0;
        } else {
            atEdge = 0;
        }
        if (P >= 0) rules.Met(P);
        P = rules.Accept(P, n);
        rules.Record(ray, n, P, distance);
        if (P >= 0) {
            rules.Reflect(ray, P, hit, n);
            n++;
            excluded = (unsigned int)P;
        }
        if (rules.Stop(ray, n, P)) return n;
    }
}

#endif
