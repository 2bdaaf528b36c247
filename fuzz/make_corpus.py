#!/usr/bin/env python3
"""Builds the seed corpus of every fuzz target from the test fixtures and the examples.

usage: make_corpus.py <repo root> <seed dir>
Writes <seed dir>/<target>/<name>; the seeds are never committed.
"""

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


def main():
    root = pathlib.Path(sys.argv[1])
    seed_dir = pathlib.Path(sys.argv[2])
    places = [root / "tests" / "fixtures", root / "examples"]
    files = [p for place in places if place.is_dir() for p in place.rglob("*") if p.is_file()]

    for path in files:
        data = path.read_bytes()
        ext = path.suffix.lower()
        if ext == ".emn":
            save(seed_dir, "fuzz_board_file", data)
            for variant in variants(data):
                save(seed_dir, "fuzz_board_file", variant)
            library = path.with_suffix(".emp")
            if library.exists():
                save(seed_dir, "fuzz_convert", data + SEPARATOR + library.read_bytes())
            else:
                save(seed_dir, "fuzz_convert", data)
            loop_seeds(seed_dir, data)
        elif ext in (".emp", ".idf"):
            save(seed_dir, "fuzz_library_file", data)
            for variant in variants(data):
                save(seed_dir, "fuzz_library_file", variant)
            loop_seeds(seed_dir, data)
        elif ext == ".dxf":
            save(seed_dir, "fuzz_tracelift", data)

    # The layer target reads its own byte code; a few plain patterns start it off.
    for n in range(8):
        save(seed_dir, "fuzz_vrml_layer", bytes((i * 37 + n * 11) & 0xFF for i in range(64 + n * 32)))


if __name__ == "__main__":
    main()
