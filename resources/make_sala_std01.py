#!/usr/bin/env python3
"""Draws sala_std01.bmp: plan and side view of the standard hall with the
names of its nine dimensions (24-bit BMP, no other tools needed)."""
import struct

W, H = 300, 360
S = 20  # pixels per metre
img = [[(255, 255, 255)] * W for _ in range(H)]

FONT = {  # 5 x 7 glyphs
    "L": ["10000"] * 6 + ["11111"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
}

def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = c

def line(x0, y0, x1, y1, c=(0, 0, 0)):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

def text(x, y, s, c=(200, 0, 0)):
    for k, ch in enumerate(s):
        for r, row in enumerate(FONT[ch]):
            for col, bit in enumerate(row):
                if bit == "1":
                    put(x + 6 * k + col, y + r, c)

def poly(pts, c=(0, 0, 0)):
    for a, b in zip(pts, pts[1:] + pts[:1]):
        line(a[0], a[1], b[0], b[1], c)

L1, L, L2, W1, Wm, W2, H1, Hc, H2 = 3, 4, 5, 6, 8, 3, 1, 5, 1.5
ox = 30
# Plan view (x to the right, y up), centred on y = 0 at row 110.
cy = 110
def P(x, y):
    return (ox + round(x * S), cy - round(y * S))
x1, x2, x3 = L1, L1 + L, L1 + L + L2
poly([P(0, W1 / 2), P(x1, W1 / 2), P(x1, Wm / 2), P(x2, Wm / 2), P(x3, W2 / 2),
      P(x3, -W2 / 2), P(x2, -Wm / 2), P(x1, -Wm / 2), P(x1, -W1 / 2), P(0, -W1 / 2)])
line(*P(x1, -Wm / 2), *P(x1, Wm / 2), (150, 150, 150))
line(*P(x2, -Wm / 2), *P(x2, Wm / 2), (150, 150, 150))
# lengths below the plan
yb = cy + round(Wm / 2 * S) + 12
for a, b, name in [(0, x1, "L1"), (x1, x2, "L"), (x2, x3, "L2")]:
    line(P(a, 0)[0], yb, P(b, 0)[0] - 1, yb, (0, 0, 200))
    text((P(a, 0)[0] + P(b, 0)[0]) // 2 - 3 * len(name), yb + 4, name)
# widths across the parts
for x, w, name in [(x1 / 2, W1, "W1"), ((x1 + x2) / 2, Wm, "W"), (x3 - 0.4, W2, "W2")]:
    px = P(x, 0)[0]
    line(px, P(0, w / 2)[1] + 1, px, P(0, -w / 2)[1] - 1, (0, 0, 200))
    text(px + 3, cy - 3, name)

# Side view (x to the right, z up), floor 0 at row 320.
fz = 320
def Q(x, z):
    return (ox + round(x * S), fz - round(z * S))
poly([Q(0, H1), Q(0, Hc), Q(x3, Hc), Q(x3, H2), Q(x2, 0), Q(x1, 0), Q(x1, H1)])
for x, z0, z1, name in [((x1 + x2) / 2, 0, Hc, "H"), (x1 - 0.6, 0, H1, "H1"), (x3 - 0.4, 0, H2, "H2")]:
    line(Q(x, 0)[0], Q(0, z0)[1], Q(x, 0)[0], Q(0, z1)[1], (0, 0, 200))
    text(Q(x, 0)[0] + 3, (Q(0, z0)[1] + Q(0, z1)[1]) // 2 - 3, name)
line(Q(x1, 0)[0], fz + 6, Q(x3, 0)[0], fz + 6, (150, 150, 150))

row = (W * 3 + 3) & ~3
data = bytearray()
for y in range(H - 1, -1, -1):
    r = bytearray()
    for (R, G, B) in img[y]:
        r += bytes((B, G, R))
    data += r + bytes(row - len(r))
with open("sala_std01.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0))
    f.write(data)
