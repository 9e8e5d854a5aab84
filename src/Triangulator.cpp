// The one source that uses CGAL: constrained Delaunay triangulation of a
// polygon outline. It is compiled alone with CGAL's flags.
#include "Triangulator.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef K::Point_2 Point;
typedef K::Segment_2 Segment;

struct FaceInfo {
    int nesting = -1;  // number of outline edges crossed from the outside
};

typedef CGAL::Triangulation_vertex_base_with_info_2<unsigned, K> Vb;
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, K> Fbb;
typedef CGAL::Constrained_triangulation_face_base_2<K, Fbb> Fb;
typedef CGAL::Triangulation_data_structure_2<Vb, Fb> Tds;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_tag> CDT;
typedef CDT::Face_handle FaceHandle;

bool HasRepeatedPoint(const std::vector<Point>& pts) {
    std::vector<Point> sorted(pts);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// True when two edges of the closed outline share more than the vertex that
// joins neighbouring edges. Exact predicates, so no tolerance is involved.
bool IsSelfIntersecting(const std::vector<Point>& pts) {
    const size_t n = pts.size();
    for (size_t i = 0; i < n; i++) {
        // Neighbouring edges (i-1, i) and (i, i+1) overlap when the outline
        // turns back on itself at i.
        const Point& a = pts[(i + n - 1) % n];
        const Point& v = pts[i];
        const Point& b = pts[(i + 1) % n];
        if (CGAL::orientation(a, v, b) == CGAL::COLLINEAR && !CGAL::collinear_are_strictly_ordered_along_line(a, v, b))
            return true;
    }
    // Edges by the low end of their x range: an edge can only meet the
    // later ones that start before it ends in x (edges whose x ranges are
    // apart cannot meet), so long outlines are not tested pair by pair.
    auto low = [&](size_t e) { return std::min(pts[e].x(), pts[(e + 1) % n].x()); };
    auto high = [&](size_t e) { return std::max(pts[e].x(), pts[(e + 1) % n].x()); };
    std::vector<size_t> order(n);
    for (size_t e = 0; e < n; e++) order[e] = e;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return low(a) < low(b) || (low(a) == low(b) && a < b); });
    for (size_t k = 0; k < n; k++) {
        const size_t a = order[k];
        const double end = high(a);
        const Segment sa(pts[a], pts[(a + 1) % n]);
        for (size_t m = k + 1; m < n && low(order[m]) <= end; m++) {
            const size_t i = std::min(a, order[m]), j = std::max(a, order[m]);
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // neighbours share their vertex
            if (CGAL::do_intersect(sa, Segment(pts[order[m]], pts[(order[m] + 1) % n]))) return true;
        }
    }
    return false;
}

// Flood fill from the outside: the nesting level rises by one at every
// constrained edge crossed, so the faces inside the outline get odd levels.
void MarkNesting(CDT& cdt) {
    for (FaceHandle f : cdt.all_face_handles()) f->info().nesting = -1;
    std::deque<CDT::Edge> border;
    std::deque<FaceHandle> queue;
    auto fill = [&](FaceHandle start, int level) {
        queue.clear();
        queue.push_back(start);
        while (!queue.empty()) {
            FaceHandle f = queue.front();
            queue.pop_front();
            if (f->info().nesting != -1) continue;
            f->info().nesting = level;
            for (int i = 0; i < 3; i++) {
                FaceHandle nb = f->neighbor(i);
                if (nb->info().nesting != -1) continue;
                if (cdt.is_constrained(CDT::Edge(f, i)))
                    border.push_back(CDT::Edge(f, i));
                else
                    queue.push_back(nb);
            }
        }
    };
    fill(cdt.infinite_face(), 0);
    while (!border.empty()) {
        CDT::Edge e = border.front();
        border.pop_front();
        FaceHandle nb = e.first->neighbor(e.second);
        if (nb->info().nesting == -1) fill(nb, e.first->info().nesting + 1);
    }
}

}  // namespace

const char* TriangulatorStatusText(TriangulatorStatus status) {
    switch (status) {
        case TriangulatorStatus::Ok: return "ok";
        case TriangulatorStatus::TooFewPoints: return "fewer than three vertices";
        case TriangulatorStatus::NotFinite: return "vertex coordinates are not finite";
        case TriangulatorStatus::RepeatedPoint: return "repeated vertex";
        case TriangulatorStatus::SelfIntersecting: return "self-intersecting outline";
        case TriangulatorStatus::Failed: return "triangulation failed";
    }
    return "triangulation failed";
}

TriangulatorStatus TriangulatePolygon(const std::vector<std::array<double, 2>>& outline,
                                      std::vector<std::array<unsigned, 3>>& triangles) {
    triangles.clear();
    const size_t n = outline.size();
    if (n < 3) return TriangulatorStatus::TooFewPoints;
    std::vector<Point> pts;
    pts.reserve(n);
    for (const auto& p : outline) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return TriangulatorStatus::NotFinite;
        pts.emplace_back(p[0], p[1]);
    }
    if (HasRepeatedPoint(pts)) return TriangulatorStatus::RepeatedPoint;
    if (IsSelfIntersecting(pts)) return TriangulatorStatus::SelfIntersecting;

    try {
        CDT cdt;
        std::vector<CDT::Vertex_handle> vh(n);
        for (size_t i = 0; i < n; i++) {
            vh[i] = cdt.insert(pts[i]);
            vh[i]->info() = (unsigned)i;
        }
        for (size_t i = 0; i < n; i++) cdt.insert_constraint(vh[i], vh[(i + 1) % n]);
        if (cdt.number_of_vertices() != n) return TriangulatorStatus::Failed;
        MarkNesting(cdt);
        for (FaceHandle f : cdt.finite_face_handles()) {
            if (f->info().nesting % 2 != 1) continue;
            triangles.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
        }
    } catch (...) {
        triangles.clear();
        return TriangulatorStatus::Failed;
    }
    if (triangles.size() != n - 2) {
        triangles.clear();
        return TriangulatorStatus::Failed;
    }
    return TriangulatorStatus::Ok;
}
