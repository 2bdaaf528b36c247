#!/usr/bin/env bash
# Converts every board we hold (the test fixtures, the demo and small bench boards) with a
# slabforge binary, compact and with -k, into every output format (the VRML scene beside the
# board, and -o NAME.glb, -o NAME.step), and compares two such collections byte for byte: the
# check that a restructuring left every message, exit status and written file as it was.
#
#   compare-outputs.sh collect SLABFORGE OUT_DIR   convert everything into OUT_DIR
#   compare-outputs.sh compare DIR_A DIR_B         compare two collections
#   compare-outputs.sh SLABFORGE_A SLABFORGE_B     both collections in a temporary directory
#
# Each run keeps its exit status, its stdout, its stderr and the file it wrote (scene.wrl,
# scene.glb, scene.step). The boards are copied first and converted under a relative name, and
# the work directory's path is written as "<work>" in the logs, so that no path differs between
# runs; SOURCE_DATE_EPOCH fixes the STEP files' time stamp.
# Where files differ, the comparison says whether they differ only in the source tags
# ("file.cpp:123:") of the library's messages, which move with any edit of the code, or, for
# STEP files of a binary that did not fix them yet, only in the time stamp or in the order of
# the colour entities (which followed memory addresses); none of these counts as a difference.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3

# Bench boards: the S board's size at a tenth, and the demo preset, with and without each
# realistic defect, small enough to convert in a second or two.
BOARD_NAMES=(-iname '*.emn' -o -iname '*.bdf' -o -iname '*.brd')
LIBRARY_NAMES=(-iname '*.emp' -o -iname '*.ldf' -o -iname '*.lib')

BENCH_HOLES=200
BENCH_COMPS=20

collect() {
    local bin out src work
    bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    out="$2"
    [ -x "$bin" ] || { echo "not an executable: $1" >&2; exit 2; }
    mkdir -p "$out"
    src="$out/.boards"
    rm -rf "$src"
    mkdir -p "$src"

    # Each fixture directory is copied whole, so a board finds its library beside it. Boards
    # and libraries go by the names exporters give them (emn/emp in any case, Allegro's
    # bdf/ldf, version 2's brd/lib).
    local dir
    while IFS= read -r dir; do
        local rel="${dir#"$ROOT"/}"
        mkdir -p "$src/$rel"
        find "$dir" -maxdepth 1 -type f \( "${LIBRARY_NAMES[@]}" -o "${BOARD_NAMES[@]}" \) \
            -exec cp -p {} "$src/$rel"/ \;
    done < <(find "$ROOT/tests/fixtures" "$ROOT/examples" -type f \( "${BOARD_NAMES[@]}" \) \
        -printf '%h\n' | sort -u)

    mkdir -p "$src/bench"
    "$PY" "$ROOT/bench/gen_board.py" "$src/bench/demo" --preset demo
    "$PY" "$ROOT/bench/gen_board.py" "$src/bench/small" --holes "$BENCH_HOLES" \
        --comps "$BENCH_COMPS"
    local defect
    for defect in $("$PY" -c "import sys; sys.path.insert(0, '$ROOT/bench'); import gen_board; \
print(' '.join(sorted(gen_board.DEFECTS)))"); do
        "$PY" "$ROOT/bench/gen_board.py" "$src/bench/small-$defect" --holes "$BENCH_HOLES" \
            --comps "$BENCH_COMPS" --defect "$defect"
    done

    local board count=0
    while IFS= read -r board; do
        local rel="${board#"$src"/}" name mode
        name="$(basename "$board")"
        for mode in compact k; do
            local format
            for format in wrl glb step; do
                # The VRML runs keep the names they had before the other formats came.
                local case_dir="$out/runs/${rel%.*}.$mode"
                [ "$format" = wrl ] || case_dir+=".$format"
                work="$out/.work"
                rm -rf "$work"
                mkdir -p "$work" "$case_dir"
                find "$(dirname "$board")" -maxdepth 1 -type f -name "${name%.*}.*" \
                    -exec cp -p {} "$work"/ \;
                local args=(-f "$name")
                [ "$mode" = k ] && args+=(-k)
                [ "$format" = wrl ] || args+=(-o "${name%.*}.$format")
                local rc=0
                (cd "$work" && SOURCE_DATE_EPOCH=0 timeout 300 "$bin" "${args[@]}" \
                    >"$case_dir/stdout" 2>"$case_dir/stderr") || rc=$?
                echo "$rc" >"$case_dir/status"
                # The scene's path names the work directory, which differs between collections.
                sed -i "s|$work|<work>|g" "$case_dir/stdout" "$case_dir/stderr"
                local written="$work/${name%.*}.$format"
                [ -f "$written" ] && cp -p "$written" "$case_dir/scene.$format"
                count=$((count + 1))
            done
        done
    done < <(find "$src" -type f \( "${BOARD_NAMES[@]}" \) | sort)
    rm -rf "$out/.work"
    echo "collected $count runs in $out"
}

# A STEP file with its time stamp masked and the entities that colour the parts (those from
# the first presentation on) written out in full, one line per presentation, sorted: the same
# for two files that differ only in those entities' order.
step_canonical() {
    "$PY" - "$1" <<'PYEOF'
import re
import sys

text = open(sys.argv[1], encoding="latin-1").read()
text = re.sub(r"(FILE_NAME\('(?:[^']|'')*',)'[^']*'", r"\1'<time>'", text)
head, sep, data = text.partition("\nDATA;\n")
body, _, tail = data.partition("\nENDSEC;")
entities = {}
order = []
for match in re.finditer(r"#(\d+)\s*=\s*(.*?);\s*(?=#\d+\s*=|$)", body, re.S):
    number = int(match.group(1))
    entities[number] = " ".join(match.group(2).split())
    order.append(number)
first = next((n for n in order
              if entities[n].startswith("MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION")),
             None)
if first is None:
    print(text)
    sys.exit(0)

def expand(number, depth=0):
    if number < first or depth > 50:
        return "#%d" % number
    return "{" + re.sub(r"#(\d+)", lambda m: expand(int(m.group(1)), depth + 1),
                        entities[number]) + "}"

print(head)
for n in order:
    if n < first:
        print("#%d=%s" % (n, entities[n]))
for line in sorted(expand(n) for n in order
                   if n >= first and entities[n].startswith(
                       "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION")):
    print(line)
print(tail)
PYEOF
}

compare() {
    local a="$1/runs" b="$2/runs" same=0 tags=0 order=0 differ=0
    local list
    list="$( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sort -u)"
    local file
    while IFS= read -r file; do
        if [ ! -f "$a/$file" ] || [ ! -f "$b/$file" ]; then
            echo "ONLY IN ONE: $file"
            differ=$((differ + 1))
        elif cmp -s "$a/$file" "$b/$file"; then
            same=$((same + 1))
        elif cmp -s <(sed -E 's/[A-Za-z0-9_./-]+\.(cpp|h):[0-9]+:/<tag>:/g' "$a/$file") \
                    <(sed -E 's/[A-Za-z0-9_./-]+\.(cpp|h):[0-9]+:/<tag>:/g' "$b/$file"); then
            echo "SOURCE TAGS ONLY: $file"
            tags=$((tags + 1))
        elif [[ "$file" == *.step ]] &&
            cmp -s <(step_canonical "$a/$file") <(step_canonical "$b/$file"); then
            echo "STEP TIME STAMP OR COLOUR ORDER ONLY: $file"
            order=$((order + 1))
        else
            echo "DIFFERS: $file"
            diff <(sed -E 's/[A-Za-z0-9_./-]+\.(cpp|h):[0-9]+:/<tag>:/g' "$a/$file") \
                 <(sed -E 's/[A-Za-z0-9_./-]+\.(cpp|h):[0-9]+:/<tag>:/g' "$b/$file") |
                head -20 || true
            differ=$((differ + 1))
        fi
    done <<<"$list"
    echo "identical: $same, differing in source tags only: $tags, differing: $differ"
    [ "$order" -eq 0 ] ||
        echo "STEP files differing in their time stamp or colour order only: $order"
    [ "$differ" -eq 0 ]
}

case "${1:-}" in
    collect) collect "$2" "$3" ;;
    compare) compare "$2" "$3" ;;
    "" | -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    *)
        tmp="$(mktemp -d)"
        trap 'rm -rf "$tmp"' EXIT
        collect "$1" "$tmp/a"
        collect "$2" "$tmp/b"
        compare "$tmp/a" "$tmp/b"
        ;;
esac
