#include "PointHull.h"

#include <algorithm>
#include <map>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

std::vector<std::array<size_t, 3>> HullTriangles(const std::vector<TPoint3D>& points) {
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Point = Kernel::Point_3;
    using Mesh = CGAL::Surface_mesh<Point>;
    std::vector<Point> in;
    std::map<Point, size_t> index;
    for (size_t i = 0; i < points.size(); i++) {
        in.emplace_back(points[i].x, points[i].y, points[i].z);
        index.emplace(in.back(), i);
    }
    Mesh hull;
    CGAL::convex_hull_3(in.begin(), in.end(), hull);
    std::vector<std::array<size_t, 3>> triangles;
    for (Mesh::Face_index f : hull.faces()) {
        std::array<size_t, 3> t{};
        size_t k = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(hull.halfedge(f), hull))
            if (k < 3) t[k++] = index.at(hull.point(v));
        // Each from its lowest point, the same way round.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    // The library walks its faces in an order that follows where they were
    // allocated: in the order of their points, the mesh is the same in
    // every run.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}
