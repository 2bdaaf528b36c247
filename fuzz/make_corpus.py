#!/usr/bin/env python3
"""Builds the seed corpus of every fuzz target from the test fixtures and the examples.

usage: make_corpus.py <repo root> <seed dir>
Writes <seed dir>/<target>/<name>; the seeds are never committed.
"""

import glob
import hashlib
import pathlib
import re
import sys

SEPARATOR = b"\n#@@ LIBRARY @@\n"

# Reader chosen by the first byte of a loop-record input (see fuzz_loop_records.cpp).
SECTION_KINDS = {
    ".BOARD_OUTLINE": 0, ".OTHER_OUTLINE": 1, ".VIA_KEEPOUT": 2, ".ROUTE_OUTLINE": 3,
    ".ROUTE_KEEPOUT": 4, ".PLACE_OUTLINE": 5, ".PLACE_KEEPOUT": 6, ".PLACE_REGION": 7,
    ".ELECTRICAL": 8, ".MECHANICAL": 8,
}
LOOPS_ONLY = 9
COMP_LOOPS_ONLY = 10
VERSION_2 = 0x10
THOU = 0x20
TNM = 0x40


def save(seed_dir, target, data):
    out = seed_dir / target
    out.mkdir(parents=True, exist_ok=True)
    (out / hashlib.sha1(data).hexdigest()).write_bytes(data)


def sections(text):
    """(keyword, header line, body lines, end line) of every section but the header."""
    lines = text.split(b"\n")
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        word = line.split()[0].decode("latin-1").upper() if line.split() else ""
        if word.startswith(".") and not word.startswith(".END_") and word != ".HEADER":
            body = []
            j = i + 1
            while j < len(lines) and not lines[j].strip().upper().startswith(b".END_"):
                body.append(lines[j])
                j += 1
            end = lines[j] if j < len(lines) else b""
            yield word, lines[i], body, end
            i = j
        i += 1


def file_flags(text):
    flags = 0
    head = text[:400].upper()
    if re.search(rb"_FILE\s+2", head):
        flags |= VERSION_2
    if b" THOU" in head:
        flags |= THOU
    if b" TNM" in head:
        flags |= VERSION_2 | TNM
    return flags


def loop_seeds(seed_dir, text):
    flags = file_flags(text)
    for word, header, body, end in sections(text):
        kind = SECTION_KINDS.get(word)
        if kind is None:
            continue
        unit_flags = flags
        if kind == 8:
            # A library section names its own unit on record 2; the header keyword is the
            # section's first field.
            header = header.split()[0]
            unit_flags &= VERSION_2
        section = bytes([kind | unit_flags]) + header + b"\n" + b"\n".join(body + [end]) + b"\n"
        save(seed_dir, "fuzz_loop_records", section)
        records = [b for b in body if re.match(rb"\s*\d+\s", b)]
        if records:
            loops = LOOPS_ONLY if kind != 8 else COMP_LOOPS_ONLY
            save(seed_dir, "fuzz_loop_records", bytes([loops | flags]) + b"\n".join(records))


# Fields that are no numbers although they begin like one, and forms that are.
NOT_NUMBERS = [b"62,5", b"1.2.3", b"0x10", b"1e", b"inf", b"nan"]
NUMBER_FIELD = re.compile(rb"(?<![\w.\"])-?\d+(\.\d*)?(?![\w.\"])")


def variants(data):
    """The same file with a byte-order mark and CRLF line ends, and with a numeric field of
    its body replaced by each of the non-numbers in turn."""
    yield b"\xef\xbb\xbf" + data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    body = data.find(b".END_HEADER")
    if body < 0:
        return
    fields = list(NUMBER_FIELD.finditer(data, body))
    if not fields:
        return
    for k, bad in enumerate(NOT_NUMBERS):
        m = fields[(k * len(fields)) // len(NOT_NUMBERS)]
        yield data[: m.start()] + bad + data[m.end():]


def dxf(entities, blocks=b""):
    """A minimal drawing: blocks, then entities, each a list of (code, value) groups."""
    def groups(items):
        return b"".join(b"%3d\n%s\n" % (code, str(value).encode()) for code, value in items)
    out = groups([(0, "SECTION"), (2, "BLOCKS")]) + blocks + groups([(0, "ENDSEC")])
    out += groups([(0, "SECTION"), (2, "ENTITIES")]) + entities + groups([(0, "ENDSEC")])
    return out + groups([(0, "EOF")])


def line(x1, y1, x2, y2):
    return b"".join(b"%3d\n%s\n" % (c, str(v).encode()) for c, v in
                    [(0, "LINE"), (8, "0"), (10, x1), (20, y1), (11, x2), (21, y2)])


def entity(name, items):
    return b"".join(b"%3d\n%s\n" % (c, str(v).encode()) for c, v in [(0, name), (8, "0")] + items)


def assembly_seeds(seed_dir):
    """Drawings for the outline assembly and the new entities: many loops, junctions,
    dangling pieces, splines, ellipses and nested inserts."""
    many = b"".join(line(x, y, x + 3, y) + line(x + 3, y, x + 3, y + 3) +
                    line(x + 3, y + 3, x, y + 3) + line(x, y + 3, x, y)
                    for x in range(0, 40, 5) for y in range(0, 40, 5))
    save(seed_dir, "fuzz_tracelift", dxf(many))
    junctions = (line(0, 0, 10, 0) + line(10, 0, 10, 8) + line(10, 8, 8, 8) + line(8, 8, 8, 10) +
                 entity("ARC", [(10, 8), (20, 8), (40, 2), (50, 0), (51, 90)]) +
                 line(8, 10, 0, 10) + line(0, 10, 0, 0) + line(0, 0, 10, 10) + line(10, 0, 0, 10))
    save(seed_dir, "fuzz_tracelift", dxf(junctions))
    dangling = (line(0, 0, 20, 0) + line(20, 0, 20, 20) + line(20, 20, 0, 20) +
                line(0, 20, 0, 0) + line(-5, 10, 25, 10) + line(10, -5, 10, 25) +
                line(20, 20, 30, 30) + line(30, 30, 30, 40) + line(0, 0, 0.004, 0.003) +
                line(40, 0, 45, 0) + line(45, 0, 45, 5) + line(5, 5, 5, 5))
    save(seed_dir, "fuzz_tracelift", dxf(dangling))
    curves = (entity("ELLIPSE", [(10, 0), (20, 0), (11, 20), (21, 0), (40, 0.5), (41, 0),
                                 (42, 6.283185307179586)]) +
              entity("ELLIPSE", [(10, 50), (20, 0), (11, 0), (21, 5), (40, 1.0), (41, 0),
                                 (42, 3.14159)]) +
              entity("SPLINE", [(70, 8), (71, 3), (72, 8), (73, 4), (74, 0)] +
                     [(40, k) for k in (0, 0, 0, 0, 1, 1, 1, 1)] +
                     [item for x, y in ((0, 0), (5, 9), (10, -3), (15, 4))
                      for item in ((10, x), (20, y), (30, 0))] + [(41, 1), (41, 0.7), (41, 1),
                                                                  (41, 1)]) +
              entity("SPLINE", [(70, 9), (71, 3), (72, 0), (73, 0), (74, 4)] +
                     [item for x, y in ((0, 30), (10, 35), (20, 30), (0, 30))
                      for item in ((11, x), (21, y), (31, 0))]))
    save(seed_dir, "fuzz_tracelift", dxf(curves))
    square = line(0, 0, 4, 0) + line(4, 0, 4, 4) + line(4, 4, 0, 4) + line(0, 4, 0, 0)
    def block(name, body):
        return (entity("BLOCK", [(2, name), (70, 0), (10, 0), (20, 0)]) + body +
                entity("ENDBLK", []))
    blocks = (block("PAD", square) +
              block("ROW", entity("INSERT", [(2, "PAD"), (10, 0), (20, 0), (41, 2), (42, -1),
                                             (50, 30), (70, 3), (71, 2), (44, 6), (45, 6)])) +
              block("SELF", square + entity("INSERT", [(2, "SELF"), (10, 1), (20, 1)])))
    inserts = (entity("INSERT", [(2, "ROW"), (10, 10), (20, 10), (41, 1), (42, 1), (50, 90)]) +
               entity("INSERT", [(2, "SELF"), (10, -20), (20, 0)]) +
               entity("INSERT", [(2, "PAD"), (10, 50), (20, 0), (41, 3), (42, 1)]) +
               entity("INSERT", [(2, "NONE"), (10, 0), (20, 0)]))
    save(seed_dir, "fuzz_tracelift", dxf(inserts, blocks))
    # The structured form of the target (see fuzz_tracelift.cpp): entities on a coarse grid.
    for n in range(6):
        save(seed_dir, "fuzz_tracelift",
             bytes([0xA5]) + bytes((i * 53 + n * 29 + (i // 4) * 7) & 0xFF for i in range(64 + n * 48)))


# Board and library files under the names exporters give them.
BOARD_EXTENSIONS = (".emn", ".bdf", ".brd")
LIBRARY_EXTENSIONS = (".emp", ".ldf", ".lib")


def main():
    root = pathlib.Path(sys.argv[1])
    seed_dir = pathlib.Path(sys.argv[2])
    places = [root / "tests" / "fixtures", root / "examples"]
    files = [p for place in places if place.is_dir() for p in place.rglob("*") if p.is_file()]

    for path in files:
        data = path.read_bytes()
        ext = path.suffix.lower()
        if ext in BOARD_EXTENSIONS:
            save(seed_dir, "fuzz_board_file", data)
            for variant in variants(data):
                save(seed_dir, "fuzz_board_file", variant)
            # The library beside it, by any of the names exporters give one.
            libraries = sorted(p for p in path.parent.glob(glob.escape(path.stem) + ".*")
                               if p.suffix.lower() in LIBRARY_EXTENSIONS)
            if libraries:
                save(seed_dir, "fuzz_convert", data + SEPARATOR + libraries[0].read_bytes())
            else:
                save(seed_dir, "fuzz_convert", data)
            loop_seeds(seed_dir, data)
        elif ext in LIBRARY_EXTENSIONS or ext == ".idf":
            save(seed_dir, "fuzz_library_file", data)
            for variant in variants(data):
                save(seed_dir, "fuzz_library_file", variant)
            loop_seeds(seed_dir, data)
        elif ext == ".dxf":
            save(seed_dir, "fuzz_tracelift", data)

    assembly_seeds(seed_dir)

    # The layer target reads its own byte code; a few plain patterns start it off.
    for n in range(8):
        save(seed_dir, "fuzz_vrml_layer", bytes((i * 37 + n * 11) & 0xFF for i in range(64 + n * 32)))


if __name__ == "__main__":
    main()
