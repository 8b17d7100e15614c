#!/usr/bin/env python3
"""Writes the source shapes of the model check into the folder given: each in a format the second reader
imports and converts, with quads, polygons, fans, several objects, materials, texture coordinates and normals.
With --damaged <folder> <files...>: writes damaged copies of the files into the folder instead."""
import math
import random
import struct
import sys
from pathlib import Path


def ply(path, vertices, faces):
    lines = ["ply", "format ascii 1.0", f"element vertex {len(vertices)}",
             "property float x", "property float y", "property float z",
             f"element face {len(faces)}", "property list uchar int vertex_indices", "end_header"]
    lines += [" ".join(f"{c:g}" for c in v) for v in vertices]
    lines += [" ".join(str(i) for i in [len(f)] + list(f)) for f in faces]
    path.write_text("\n".join(lines) + "\n")


def ply_textured(path, vertices, faces):
    """Binary PLY whose vertices carry a normal (the position, as on a unit sphere) and texture coordinates."""
    header = ["ply", "format binary_little_endian 1.0", f"element vertex {len(vertices)}"]
    header += [f"property float {p}" for p in ("x", "y", "z", "nx", "ny", "nz", "s", "t")]
    header += [f"element face {len(faces)}", "property list uchar int vertex_indices", "end_header"]
    data = bytearray(("\n".join(header) + "\n").encode())
    for x, y, z in vertices:
        data += struct.pack("<8f", x, y, z, x, y, z, math.atan2(y, x) / (2 * math.pi) + 0.5, z * 0.5 + 0.5)
    for f in faces:
        data += struct.pack(f"<B{len(f)}i", len(f), *f)
    path.write_bytes(bytes(data))


def off(path, vertices, faces):
    lines = ["OFF", f"{len(vertices)} {len(faces)} 0"]
    lines += [" ".join(f"{c:g}" for c in v) for v in vertices]
    lines += [" ".join(str(i) for i in [len(f)] + list(f)) for f in faces]
    path.write_text("\n".join(lines) + "\n")


def stl_binary(path, vertices, faces):
    data = bytearray(b"shape".ljust(80, b" "))
    data += struct.pack("<I", len(faces))
    for f in faces:
        data += struct.pack("<3f", 0, 0, 0)
        for i in f:
            data += struct.pack("<3f", *vertices[i])
        data += struct.pack("<H", 0)
    path.write_bytes(bytes(data))


def grid(columns, rows):
    vertices = [(x, y, math.sin(x * 0.3) * math.cos(y * 0.2)) for y in range(rows + 1) for x in range(columns + 1)]
    faces = [(y * (columns + 1) + x, y * (columns + 1) + x + 1, (y + 1) * (columns + 1) + x + 1,
              (y + 1) * (columns + 1) + x) for y in range(rows) for x in range(columns)]
    return vertices, faces


def sphere(slices, stacks):
    """Triangles at the poles, quads between."""
    vertices = [(0, 0, 1)]
    for j in range(1, stacks):
        phi = math.pi * j / stacks
        vertices += [(math.sin(phi) * math.cos(2 * math.pi * i / slices),
                      math.sin(phi) * math.sin(2 * math.pi * i / slices), math.cos(phi)) for i in range(slices)]
    vertices.append((0, 0, -1))
    ring = lambda j, i: 1 + (j - 1) * slices + i % slices
    faces = [(0, ring(1, i), ring(1, i + 1)) for i in range(slices)]
    faces += [(ring(j, i), ring(j + 1, i), ring(j + 1, i + 1), ring(j, i + 1))
              for j in range(1, stacks - 1) for i in range(slices)]
    last = len(vertices) - 1
    faces += [(ring(stacks - 1, i + 1), ring(stacks - 1, i), last) for i in range(slices)]
    return vertices, faces


def torus(slices, rings):
    vertices = [((2 + 0.5 * math.cos(2 * math.pi * j / rings)) * math.cos(2 * math.pi * i / slices),
                 (2 + 0.5 * math.cos(2 * math.pi * j / rings)) * math.sin(2 * math.pi * i / slices),
                 0.5 * math.sin(2 * math.pi * j / rings)) for i in range(slices) for j in range(rings)]
    at = lambda i, j: (i % slices) * rings + j % rings
    faces = []
    for i in range(slices):
        for j in range(rings):
            faces += [(at(i, j), at(i + 1, j), at(i + 1, j + 1)), (at(i, j), at(i + 1, j + 1), at(i, j + 1))]
    return vertices, faces


def prism_obj(folder):
    """Two hexagonal prisms as objects of their own, n-gon caps, texture coordinates and normals, two materials
    (one with a picture that is not there), negative corners and a line of blanks between sections."""
    lines = ["# prisms", "mtllib prism.mtl", ""]
    for k in range(2):
        lines.append(f"o Prism{k}")
        for z in (0, 1):
            lines += [f"v {math.cos(i * math.pi / 3) + 3 * k:g} {math.sin(i * math.pi / 3):g} {z}" for i in range(6)]
        lines += [f"vt {i / 6:g} {z}" for z in (0, 1) for i in range(6)]
        lines += ["vn 0 0 -1", "vn 0 0 1", "  \t"]
        lines.append(f"usemtl {'Stone' if k == 0 else 'Moss'}")
        lines.append("f " + " ".join(f"{-12 + i}/{-12 + i}/-2" for i in reversed(range(6))))
        lines.append("f " + " ".join(f"{-6 + i}/{-6 + i}/-1" for i in range(6)))
        base = 12 * k + 1
        lines += [f"f {base + i} {base + (i + 1) % 6} {base + 6 + (i + 1) % 6} {base + 6 + i}" for i in range(6)]
    (folder / "prism.obj").write_text("\n".join(lines) + "\n")
    (folder / "prism.mtl").write_text("newmtl Stone\nKd 0.5 0.5 0.5\nmap_Kd stone.png\n\nnewmtl Moss\nKd 0 1 0\nd 0.5\n")


def exporter_styles(folder):
    """OBJ files in the styles of other exporters, read by both readers directly: a byte-order mark, CR LF with
    blank lines, tabs and doubled blanks, corners of vertex and texture coordinate only, vertex colours after the
    position, numbers with exponents, a polygon longer than the reader's chunk, and a line element."""
    triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    files = {
        "bom": "\ufeff" + triangle + "f 1 2 3\n",
        "crlf": (triangle + "\nf 1 2 3\n\n").replace("\n", "\r\n"),
        "tabs": "v\t0\t0\t0\nv  1  0  0\nv 0 1 0\nf\t1\t2\t3\t\n",
        "tex_only": triangle + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n",
        "colours": "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n",
        "exponents": "v 1e-05 0 0\nv 1.0E+00 0 0\nv 0 1 -0.000000\nf 1 2 3\n",
        "long_polygon": "".join(f"v {math.cos(i * math.pi / 3000):.6f} {math.sin(i * math.pi / 3000):.6f} 0\n"
                                 for i in range(6000)) + "f " + " ".join(str(i + 1) for i in range(6000)) + "\n",
        "line_element": triangle + "l 1 2 3\nf 1 2 3\n",
    }
    for name, text in files.items():
        (folder / f"{name}.obj").write_text(text, encoding="utf-8", newline="")


def damaged(folder, files):
    """Copies of the files cut short and with a few bytes changed, the same for every run."""
    rng = random.Random(42)
    folder.mkdir(parents=True, exist_ok=True)
    for path in map(Path, files):
        data = path.read_bytes()
        if not data or len(data) > 200000:
            continue
        for k in range(3):
            (folder / f"{path.stem}_cut{k}{path.suffix}").write_bytes(data[:rng.randrange(len(data))])
            changed = bytearray(data)
            for _ in range(rng.randrange(1, 6)):
                changed[rng.randrange(len(changed))] = rng.randrange(256)
            (folder / f"{path.stem}_changed{k}{path.suffix}").write_bytes(bytes(changed))


def main():
    if sys.argv[1] == "--damaged":
        damaged(Path(sys.argv[2]), sys.argv[3:])
        return
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    ply(folder / "cube.ply", [(x, y, z) for z in (0, 1) for y in (0, 1) for x in (0, 1)],
        [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (1, 3, 7, 5), (3, 2, 6, 7), (2, 0, 4, 6)])
    off(folder / "sphere.off", *sphere(24, 16))
    ply_textured(folder / "globe.ply", *sphere(12, 8))
    stl_binary(folder / "torus.stl", *torus(32, 12))
    # More vertices than one 3DS mesh may hold.
    ply(folder / "grid.ply", *grid(300, 240))
    prism_obj(folder)
    (folder.parent / "direct").mkdir(exist_ok=True)
    exporter_styles(folder.parent / "direct")


if __name__ == "__main__":
    main()
