// Geodesic ray directions: the icosahedron's vertices, points along its
// edges and rows of points inside its faces, all on the unit sphere.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "GeodesicCount.h"
#include "TRoom.h"

namespace {

// Edges of the icosahedron, from the first vertex to the second.
const int kEdge[30][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 6},  {2, 6},  {2, 7},  {3, 7},  {3, 8},
                          {4, 8}, {4, 9}, {5, 9}, {5, 10}, {1, 10}, {6, 11}, {7, 11}, {8, 11}, {9, 11}, {10, 11},
                          {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {6, 7},  {7, 8},  {8, 9},  {9, 10}, {10, 6}};

// Faces as two edges sharing a vertex: flag 0 when both start there, -1
// when both end there.
const int kFace[20][3] = {{0, 1, 0},    {1, 2, 0},    {2, 3, 0},    {3, 4, 0},    {4, 0, 0},
                          {5, 6, -1},   {6, 7, 0},    {7, 8, -1},   {8, 9, 0},    {9, 10, -1},
                          {10, 11, 0},  {11, 12, -1}, {12, 13, 0},  {13, 14, -1}, {14, 5, 0},
                          {15, 16, -1}, {16, 17, -1}, {17, 18, -1}, {18, 19, -1}, {19, 15, -1}};

// Point i of M steps along the great circle from B to C (both unit vectors).
TVector GreatCirclePoint(const TVector& B, const TVector& C, int i, int M) {
    double g = B * C;
    if (g > 1.0) g = 1.0;
    if (g < -1.0) g = -1.0;
    const double theta = std::acos(g);
    const double c0 = C.x * C.x * (B.y * B.y + B.z * B.z) + (C.y * B.z - B.y * C.z) * (C.y * B.z - B.y * C.z) -
                      2.0 * B.x * C.x * (B.y * C.y + B.z * C.z) + B.x * B.x * (C.y * C.y + C.z * C.z);
    const double ci = std::cos(i * theta / M);
    const double cm = std::cos((M - i) * theta / M);
    // a_q = B_q (C_r^2 + C_s^2) - C_q (B_r C_r + B_s C_s), b_q likewise with B and C swapped.
    const double ax = B.x * (C.y * C.y + C.z * C.z) - C.x * (B.y * C.y + B.z * C.z);
    const double ay = B.y * (C.x * C.x + C.z * C.z) - C.y * (B.x * C.x + B.z * C.z);
    const double az = B.z * (C.x * C.x + C.y * C.y) - C.z * (B.x * C.x + B.y * C.y);
    const double bx = C.x * (B.y * B.y + B.z * B.z) - B.x * (B.y * C.y + B.z * C.z);
    const double by = C.y * (B.x * B.x + B.z * B.z) - B.y * (B.x * C.x + B.z * C.z);
    const double bz = C.z * (B.x * B.x + B.y * B.y) - B.z * (B.x * C.x + B.y * C.y);
    return TVector((ax * ci + bx * cm) / c0, (ay * ci + by * cm) / c0, (az * ci + bz * cm) / c0);
}

// A coordinate in [-1, 1] on 21 bits, its bits spread to every third place.
uint64_t SpreadCoordinate(double c) {
    const double top = (double)((1u << 21) - 1u);
    double q = std::floor((c + 1.0) * 0.5 * top + 0.5);
    if (!(q > 0.0)) q = 0.0;
    if (q > top) q = top;
    uint64_t x = (uint64_t)q;
    x = (x | (x << 32)) & 0x1F00000000FFFFull;
    x = (x | (x << 16)) & 0x1F0000FF0000FFull;
    x = (x | (x << 8)) & 0x100F00F00F00F00Full;
    x = (x | (x << 4)) & 0x10C30C30C30C30C3ull;
    x = (x | (x << 2)) & 0x1249249249249249ull;
    return x;
}

// The place of a direction along a curve that fills space: the interleaved
// bits of its coordinates. Directions near each other on the sphere mostly
// lie near each other along it.
uint64_t CurvePlace(const TVector& v) {
    return SpreadCoordinate(v.x) | (SpreadCoordinate(v.y) << 1) | (SpreadCoordinate(v.z) << 2);
}

// The low `bits` bits of i in reverse order.
uint32_t ReverseBits(uint32_t i, unsigned int bits) {
    i = ((i >> 1) & 0x55555555u) | ((i & 0x55555555u) << 1);
    i = ((i >> 2) & 0x33333333u) | ((i & 0x33333333u) << 2);
    i = ((i >> 4) & 0x0F0F0F0Fu) | ((i & 0x0F0F0F0Fu) << 4);
    i = ((i >> 8) & 0x00FF00FFu) | ((i & 0x00FF00FFu) << 8);
    i = (i >> 16) | (i << 16);
    return bits == 0 ? 0u : i >> (32 - bits);
}

}  // namespace

void TRoom::SortByKey(std::vector<std::pair<uint64_t, unsigned int>>& keyed,
                      std::vector<std::pair<uint64_t, unsigned int>>& other) {
    // A stable sort by digits of 11 bits from the lowest.
    const unsigned int kDigit = 11, kBuckets = 1u << kDigit;
    size_t start[kBuckets];
    other.resize(keyed.size());
    // The digits above the highest bit in which two keys differ are shared
    // by all: they are not counted.
    uint64_t differ = 0;
    for (const auto& a : keyed) differ |= a.first ^ keyed[0].first;
    for (unsigned int shift = 0; shift < 64 && (differ >> shift) != 0; shift += kDigit) {
        std::fill(start, start + kBuckets, 0);
        for (const auto& a : keyed) start[(a.first >> shift) & (kBuckets - 1)]++;
        // A digit that all entries share leaves their order as it is.
        if (!keyed.empty() && start[(keyed[0].first >> shift) & (kBuckets - 1)] == keyed.size()) continue;
        size_t sum = 0;
        for (size_t& c : start) {
            const size_t n = c;
            c = sum;
            sum += n;
        }
        for (const auto& a : keyed) other[start[(a.first >> shift) & (kBuckets - 1)]++] = a;
        keyed.swap(other);
    }
}

std::vector<unsigned int> TRoom::SpreadingOrder(const TVector* dirs, unsigned int count) {
    // Blocks of consecutive directions of the set, which lie along an edge
    // or a row of a face: one direction each up to kSpreadSingly directions.
    const unsigned int size = count > kSpreadSingly ? (count + kSpreadBlocks - 1) / kSpreadBlocks : 1;
    const unsigned int blocks = count > 0 ? (count + size - 1) / size : 0;
    // Each block at the place of its middle direction along the curve; only
    // the blocks are sorted, not the whole set.
    std::vector<std::pair<uint64_t, unsigned int>> along(blocks);
    for (unsigned int j = 0; j < blocks; j++) {
        const unsigned int first = j * size, end = std::min(count, first + size);
        along[j] = {CurvePlace(dirs[first + (end - first) / 2]), j};
    }
    // Sorted by place, equal places by number (the order they are given in).
    std::vector<std::pair<uint64_t, unsigned int>> other;
    SortByKey(along, other);
    // Places along the curve taken by their numbers with the bits reversed:
    // any first n of them lie about blocks/n places apart along the whole
    // curve.
    unsigned int bits = 0;
    while (bits < 32 && (1ull << bits) < blocks) bits++;
    std::vector<unsigned int> order;
    order.reserve(count);
    for (uint64_t i = 0; i < (1ull << bits); i++) {
        const uint64_t r = ReverseBits((uint32_t)i, bits);
        if (r >= blocks) continue;
        const unsigned int first = along[(size_t)r].second * size, end = std::min(count, first + size);
        for (unsigned int k = first; k < end; k++) order.push_back(k);
    }
    return order;
}

std::vector<unsigned int> TRoom::DirectRayCeiling(unsigned int S) const {
    std::vector<unsigned int> most(NumReceivers, 0u);
    if (S >= NumSources) return most;
    // The directions and the reception test of the tracer's first leg.
    const unsigned int count = TSource::GeodesicRayCount(source[S]->NumberOfRays);
    std::vector<TVector> dirs(std::max(count, 12u));
    CreateRaysDirections(count, dirs.data());
    Raio_st ray(NumBands);
    const float silent[MAX_NUMBANDS + 1] = {};
    for (unsigned int k = 0; k < count; k++) {
        ray.Set(source[S]->Position, dirs[k], 0, 0.0f, silent);
        for (unsigned int R = 0; R < NumReceivers; R++) {
            const double weight = RayTracingReception(ray, (int)S, (int)R);
            if (weight > 0.0 && weight <= 1.0) most[R]++;
        }
    }
    // At most one aimed ray per receiver direction.
    for (unsigned int& m : most) m += NumReceivers;
    return most;
}

unsigned int TRoom::RoundRayCount(unsigned int requested) { return GeodesicCount(GeodesicFrequency(requested)); }

void TRoom::CreateRaysDirections(double NumberOfRays, TVector* RaysDir) {
    // Frequency of the subdivision; counts below 12 give the 12 vertices only.
    // A count between two sets gets the largest set that fits in it.
    int k = 0;
    if (NumberOfRays >= 12.0) {
        const unsigned int count = (unsigned int)std::min(NumberOfRays, 4294967295.0);
        unsigned int f = GeodesicFrequency(count);
        if (GeodesicCount(f) > count) f--;
        k = (int)f;
    }

    const double S = 2.0 / std::sqrt(5.0);
    const double R = (5.0 - std::sqrt(5.0)) / 5.0;
    RaysDir[0] = TVector(0.0, 0.0, 1.0);
    for (int i = 1; i <= 5; i++) {
        const double a = i * M_PI * 72.0 / 180.0;
        RaysDir[i] = TVector(S * std::cos(a), S * std::sin(a), 1.0 - R);
        const double b = i * 226.1946710584651 / 180.0 + 0.6283185307179586;
        RaysDir[5 + i] = TVector(S * std::cos(b), S * std::sin(b), R - 1.0);
    }
    RaysDir[11] = TVector(0.0, 0.0, -1.0);
    int next = 12;

    // Interior points of every edge, from its first vertex to its second.
    int firstOnEdge[30];
    for (int e = 0; e < 30; e++) {
        firstOnEdge[e] = next;
        for (int i = 1; i < k; i++) RaysDir[next++] = GreatCirclePoint(RaysDir[kEdge[e][0]], RaysDir[kEdge[e][1]], i, k);
    }

    // Rows of face points between the matching points of two edges.
    for (int f = 0; f < 20; f++) {
        const int e1 = kFace[f][0], e2 = kFace[f][1];
        for (int j = 1; j < k; j++) {
            const TVector B = RaysDir[firstOnEdge[e1] + j - 1];
            const TVector C = RaysDir[firstOnEdge[e2] + j - 1];
            const int M = (kFace[f][2] == 0) ? j : k - j;
            for (int i = 1; i < M; i++) RaysDir[next++] = GreatCirclePoint(B, C, i, M);
        }
    }
}

void TRoom::GravaRaios(const char* arquivo, const TVector* RaysDir) const {
    TAtomicFile out(arquivo);
    FILE* f = out.Open();
    if (!f) {
        printf("Não foi possivel abrir o arquivo %s para gravação\n", arquivo);
        return;
    }
    for (unsigned int n = 0; n < NumRays; n++)
        fprintf(f, "%d %1.3f %1.3f %1.3f\n", (int)(n + 1), RaysDir[n].x, RaysDir[n].y, RaysDir[n].z);
    out.Commit();
}
