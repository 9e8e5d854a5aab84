#!/usr/bin/env python3
"""Writes the small drawing of the import tests, with LF and CR LF line ends."""

def g(code, value):
    return "%3d\n%s\n" % (code, value)

def ent(kind, layer, sub):
    return g(0, kind) + g(5, "1F") + g(100, "AcDbEntity") + g(8, layer) + g(100, sub)

def xyz(code, p):
    return g(code, p[0]) + g(code + 10, p[1]) + g(code + 20, p[2])

layers = ["0", "Wall A", "Floor", "Speakers", "Mics"]
s = g(999, "small drawing of the import tests")
s += g(0, "SECTION") + g(2, "TABLES") + g(0, "TABLE") + g(2, "LAYER") + g(70, len(layers))
for name in layers:
    s += (g(0, "LAYER") + g(5, "10") + g(100, "AcDbSymbolTableRecord") + g(100, "AcDbLayerTableRecord")
          + g(2, name) + g(70, 0) + g(62, 7) + g(6, "CONTINUOUS"))
s += g(0, "ENDTAB") + g(0, "ENDSEC")
s += g(0, "SECTION") + g(2, "ENTITIES")
# a wall of the layer with a blank, as a 3-D face
s += ent("3DFACE", "Wall A", "AcDbFace")
for k, p in enumerate([(0.0, 0.0, 0.0), (4.0, 0.0, 0.0), (4.0, 0.0, 3.0), (0.0, 0.0, 3.0)]):
    s += xyz(10 + k, p)
# the floor as a closed 3-D polyline
s += ent("POLYLINE", "Floor", "AcDb3dPolyline") + g(66, 1) + xyz(10, (0.0, 0.0, 0.0)) + g(70, 9)
for p in [(0.0, 0.0, 0.0), (0.0, 5.0, 0.0), (4.0, 5.0, 0.0), (4.0, 0.0, 0.0)]:
    s += ent("VERTEX", "Floor", "AcDbVertex") + g(100, "AcDb3dPolylineVertex") + xyz(10, p) + g(70, 32)
s += g(0, "SEQEND") + g(5, "2F") + g(100, "AcDbEntity") + g(8, "Floor")
# a face on the floor layer as well
s += ent("3DFACE", "Floor", "AcDbFace")
for k, p in enumerate([(0.0, 5.0, 3.0), (4.0, 5.0, 3.0), (4.0, 0.0, 3.0), (4.0, 0.0, 3.0)]):
    s += xyz(10 + k, p)
s += ent("POINT", "Speakers", "AcDbPoint") + xyz(10, (1.0, 1.5, 1.2))
s += ent("POINT", "Speakers", "AcDbPoint") + xyz(10, (3.0, 1.5, 1.2))
s += ent("POINT", "Mics", "AcDbPoint") + xyz(10, (2.0, 4.0, 1.5))
s += ent("POINT", "0", "AcDbPoint") + xyz(10, (9.0, 9.0, 9.0))
s += g(0, "ENDSEC") + g(0, "EOF")

with open("small.dxf", "w", newline="\n") as f:
    f.write(s)
with open("small_crlf.dxf", "w", newline="\r\n") as f:
    f.write(s)
