#!/usr/bin/python3
"""Writes the generated DXF test drawings of this folder.

Run with Debian's python3-ezdxf (apt-get install python3-ezdxf):
    /usr/bin/python3 tests/data/dxf/make_fixtures.py
The drawings are committed; the tests never run this script.
"""
import os
import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def save(doc, name):
    doc.saveas(os.path.join(HERE, name))


def box_faces(msp, layer, dx, dy, dz):
    p = [(0, 0, 0), (dx, 0, 0), (dx, dy, 0), (0, dy, 0),
         (0, 0, dz), (dx, 0, dz), (dx, dy, dz), (0, dy, dz)]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4),
             (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    for q in quads:
        msp.add_3dface([p[i] for i in q], dxfattribs={"layer": layer})


# 3-D faces: a 4 x 3 x 2.5 box, one triangle, points on the source and receiver layers.
doc = ezdxf.new("R2000")
doc.layers.add("Walls")
doc.layers.add("sources")
doc.layers.add("receivers")
msp = doc.modelspace()
box_faces(msp, "Walls", 4, 3, 2.5)
msp.add_point((1, 1, 1.2), dxfattribs={"layer": "sources"})
msp.add_point((3, 2, 1.2), dxfattribs={"layer": "receivers"})
save(doc, "ezdxf_faces.dxf")

# 3-D polylines: a closed wall outline and a two-vertex polyline on another layer.
doc = ezdxf.new("R2000")
doc.layers.add("Outer Wall")
msp = doc.modelspace()
msp.add_polyline3d([(0, 0, 0), (4, 0, 0), (4, 0, 3), (0, 0, 3)], close=True,
                   dxfattribs={"layer": "Outer Wall"})
msp.add_polyline3d([(0, 0, 0), (1, 1, 1)], dxfattribs={"layer": "0"})
save(doc, "ezdxf_3dpoly.dxf")

# Polyface meshes: a square cut into two triangles (one outline) and a cube of quads.
doc = ezdxf.new("R2000")
doc.layers.add("Floor")
doc.layers.add("Cube")
msp = doc.modelspace()
mesh = msp.add_polyface(dxfattribs={"layer": "Floor"})
mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
mesh.append_face([(0, 0, 0), (1, 1, 0), (0, 1, 0)])
mesh.optimize()
cube = msp.add_polyface(dxfattribs={"layer": "Cube"})
p = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
for q in [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]:
    cube.append_face([p[i] for i in q])
cube.optimize()
save(doc, "ezdxf_polyface.dxf")

# Lightweight polylines: a 4 x 3 outline at elevation 1 with thickness 2.5.
doc = ezdxf.new("R2000")
doc.layers.add("Plan")
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (4, 0), (4, 3), (0, 3)], close=True,
                   dxfattribs={"layer": "Plan", "elevation": 1.0, "thickness": 2.5})
save(doc, "ezdxf_lwpoly.dxf")

# R12 drawing: the same box of faces, written without subclass markers.
doc = ezdxf.new("R12")
doc.layers.add("Walls")
msp = doc.modelspace()
box_faces(msp, "Walls", 4, 3, 2.5)
msp.add_point((1, 1, 1.2), dxfattribs={"layer": "sources"})
save(doc, "ezdxf_r12_faces.dxf")
