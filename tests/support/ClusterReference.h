/*
 * The block is grouped by the angular distances between entry directions. Every pair is listed and
 * sorted ascending, and gaps of more than 10 between neighbouring sorted distances decide how many
 * groups are expected and the joining threshold. Grouping starts from the closest pair that holds
 * an entry with the largest fatordist. The remaining pairs are then walked in ascending order, and
 * each unplaced entry joins its partner's group or the group with the nearest centre, or opens a
 * new group. Membership is kept as a square flag table.
 */
#ifndef ORVEX_TEST_CLUSTERREFERENCE_H
#define ORVEX_TEST_CLUSTERREFERENCE_H

// The straightforward grouping of a block of early reflections, kept as the
// reference that TResult::ClusterGroups must agree with: every pair distance
// listed and sorted, a flag per entry and group, group centres summed anew
// for every placement. Time and memory grow with the square of the block.

#include <algorithm>
#include <vector>

#include "MathFunctions.h"
#include "TRay.h"

// Groups of a block (positions, ascending, groups in creation order); the
// group threshold into *thresholdOut. No heaviest entry: empty result.
inline std::vector<std::vector<unsigned>> ReferenceClusterGroups(const std::vector<TSubRay>& block,
                                                                 double* thresholdOut = nullptr) {
    const unsigned NE = (unsigned)block.size();
    std::vector<std::vector<unsigned>> result;
    if (NE == 0) return result;

    std::vector<TDist> dists;
    dists.reserve((size_t)NE * (NE - 1) / 2);
    for (unsigned i = 0; i < NE; i++)
        for (unsigned j = i + 1; j < NE; j++) {
            TDist d;
            d.dist = block[i].dir.Distancia(block[j].dir);
            d.i = (int)i;
            d.j = (int)j;
            dists.push_back(d);
        }
    // stable_sort keeps pairs that compare equal in their listing order (by i, then j), so ties
    // always resolve the same way.
    std::stable_sort(dists.begin(), dists.end(), Dist_cmp);

    // Each gap above 10 between neighbouring sorted distances adds one expected group, and the
    // threshold becomes the smallest such gap. For distances 5, 8, 30 and 32, only the gap of 22
    // qualifies, giving 2 expected groups and a threshold of 22.
    double threshold = 360.0;
    unsigned expected = 1;
    for (size_t k = 0; k + 1 < dists.size(); k++) {
        const float gap = dists[k + 1].dist - dists[k].dist;
        if (gap > 10.0) {
            expected++;
            if (gap < threshold) threshold = gap;
        }
    }
    // Even without a large gap, a spread whose widest pair exceeds 50 is split into two groups
    // with a threshold of 10. For example, distances 0, 9, 18, … 54 have gaps of 9 but a last
    // distance of 54.
    if (expected == 1 && !dists.empty() && dists.back().dist > 50.0) {
        threshold = 10.0;
        expected = 2;
    }
    if (thresholdOut) *thresholdOut = threshold;

    // grupo[g][e] is 1 when entry e is in group g. NE rows suffice because no more groups than
    // entries can be opened.
    std::vector<std::vector<int>> grupo(NE, std::vector<int>(NE, 0));
    auto groupOf = [&](unsigned created, unsigned e) {
        for (unsigned g = 0; g < created; g++)
            if (grupo[g][e]) return (int)g;
        return -1;
    };
    unsigned created = 0, placed = 0;

    // A single entry produces no pairs, so it lands here too, in group 0.
    if (expected == 1 || NE == 1) {
        for (unsigned e = 0; e < NE; e++) grupo[0][e] = 1;
        created = 1;
    } else {
        float maxF = 0.0f;
        for (const TSubRay& s : block)
            if (s.fatordist > maxF) maxF = s.fatordist;
        // The seed is the nearest pair that contains an entry whose fatordist equals the maximum.
        // maxF starts at 0, so when every fatordist is negative no pair matches and the result is
        // empty.
        size_t seed = dists.size();
        for (size_t k = 0; k < dists.size() && seed == dists.size(); k++)
            if (block[dists[k].i].fatordist == maxF || block[dists[k].j].fatordist == maxF) seed = k;
        if (seed == dists.size()) return result;
        // The seed's first entry always opens group 0. Its partner joins group 0 only when the
        // pair is closer than the threshold, and otherwise opens group 1.
        grupo[0][dists[seed].i] = 1;
        if (dists[seed].dist < threshold) {
            grupo[0][dists[seed].j] = 1;
            created = 1;
        } else {
            grupo[1][dists[seed].j] = 1;
            created = 2;
        }
        placed = 2;

        std::vector<float> centreDist(NE);
        // Every group centre is recomputed from scratch as the plain mean of its members' azim and
        // elev, on each call. The entry goes to the nearest centre when it is closer than the
        // threshold, and otherwise it opens group index created.
        auto placeByCentre = [&](unsigned e) {
            for (unsigned g = 0; g < created; g++) {
                float az = 0.0f, el = 0.0f;
                unsigned members = 0;
                for (unsigned m = 0; m < NE; m++)
                    if (grupo[g][m]) {
                        az += block[m].dir.azim;
                        el += block[m].dir.elev;
                        members++;
                    }
                TDirection centre;
                centre.Set(az / (float)members, el / (float)members, 1.0f);
                centreDist[g] = centre.Distancia(block[e].dir);
            }
            unsigned nearest = 0;
            for (unsigned g = 1; g < created; g++)
                if (centreDist[g] < centreDist[nearest]) nearest = g;
            if (centreDist[nearest] < threshold) {
                grupo[nearest][e] = 1;
            } else {
                grupo[created][e] = 1;
                created++;
            }
            placed++;
        };
        for (size_t k = 0; k < dists.size() && placed < NE; k++) {
            const unsigned i = (unsigned)dists[k].i, j = (unsigned)dists[k].j;
            const int gi = groupOf(created, i);
            const int gj = groupOf(created, j);
            // Pairs whose ends are both placed add nothing. When exactly one end is placed and the
            // pair is under the threshold, the other end joins that group directly. Any end still
            // unplaced afterwards, including both ends of a fresh pair, is placed by centre.
            if (gi >= 0 && gj >= 0) continue;
            if ((gi >= 0) != (gj >= 0) && dists[k].dist < threshold) {
                grupo[gi >= 0 ? gi : gj][gi >= 0 ? j : i] = 1;
                placed++;
            }
            if (groupOf(created, i) < 0) placeByCentre(i);
            if (groupOf(created, j) < 0) placeByCentre(j);
        }
    }

    // Groups come out in creation order, with members in ascending index order.
    for (unsigned g = 0; g < created; g++) {
        std::vector<unsigned> members;
        for (unsigned e = 0; e < NE; e++)
            if (grupo[g][e]) members.push_back(e);
        result.push_back(members);
    }
    return result;
}

#endif
