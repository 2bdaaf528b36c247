#!/usr/bin/env python3
"""Runs the conversion bench: S, M and L boards, each converted as shipped (fast, the tiles
shared among up to eight threads; fast1 is the same on one thread), through
the three-pass reference (plain), and against its I/O floor (the same numbers of vertices
and indices formatted and written, nothing else); prints times, peak memory and ratios.

Then STEP: the M and L boards written as STEP assemblies beside their VRML (time, peak
memory, size) and against Open CASCADE's own floor, the transfer and writing of the same
solids built once (bench_step floor).

With L among the sizes, the defect boards follow: the L board with one realistic fault
each (gen_board.py --defect), timed against the clean L board and checked against their
own plain-path scenes.

The trigger boards follow: boards whose holes touch in larger groups (gen_board.py
--trigger), each timed in turn with its comparison board (the same holes, none touching),
with the path its slab took and a check against its own plain-path scene.

  run_bench.py BUILD_DIR [--sizes S,M,L,XL] [--no-plain] [--defects all|none|NAME,...]
               [--triggers all|none|NAME,...]
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

HERE = os.path.dirname(os.path.abspath(__file__))
# holes, components, and the board's width and height in millimetres. XL (not run by
# default) has four times L's holes on four times its board.
SIZES = {"S": (1000, 100, 300, 200), "M": (16000, 2000, 300, 200), "L": (64000, 10000, 300, 200),
         "XL": (256000, 40000, 600, 400)}
TIME = "/usr/bin/time"


def need_time():
    if os.path.exists(TIME):
        return
    if os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "time"], check=False)
    if not os.path.exists(TIME):
        sys.exit("run_bench: %s is missing (Debian package 'time')" % TIME)


def timed(cmd, runs=1, log=None):
    """Runs cmd under /usr/bin/time -v, runs times; returns the best wall seconds and the
    largest peak RSS in bytes. With log (a list), the program's own output of the last
    run is appended to it."""
    best = None
    for _ in range(runs):
        secs, rss, err = timed_once(cmd)
        best = (secs, rss) if best is None else (min(best[0], secs), max(best[1], rss))
    if log is not None:
        log.append(err)
    return best


def timed_once(cmd):
    r = subprocess.run([TIME, "-v"] + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       universal_newlines=True)
    if r.returncode != 0:
        sys.exit("run_bench: %s failed:\n%s" % (" ".join(cmd), r.stderr[-2000:]))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", r.stderr).group(1)
    secs = 0.0
    for part in wall.split(":"):
        secs = secs * 60.0 + float(part)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    return secs, rss * 1024, r.stderr.split("\tCommand being timed")[0]


def ratio(a, b):
    """a / b for two timings; the clock's resolution is 10 ms, and a small board may take
    less."""
    return a / max(b, 0.005)


def count(bench, scene):
    out = subprocess.run([bench, "count", scene], stdout=subprocess.PIPE,
                         universal_newlines=True, check=True).stdout.split()
    return {out[i]: int(out[i + 1]) for i in range(0, len(out), 2)}


def assembly(build, data, runs):
    """tracelift's outline assembly: reading and assembling two large drawings."""
    bench = os.path.join(build, "bench", "bench_assembly")
    out = subprocess.run([bench, data, str(runs)], stdout=subprocess.PIPE,
                         universal_newlines=True, check=True).stdout
    print("\n== tracelift outline assembly (best wall time of %d runs, seconds)" % runs)
    for line in out.strip().splitlines():
        name, rest = line.split(" read ")
        read, _, assemble, _, records = rest.split()
        ok = float(assemble) < 0.5
        print("  %-20s read %6.3f  assemble %6.3f  %7s records   assemble < 0.5 s: %s" %
              (name, float(read), float(assemble), records, "met" if ok else "MISSED"))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--sizes", default="S,M,L")
    ap.add_argument("--no-plain", action="store_true")
    ap.add_argument("--runs", type=int, default=5,
                    help="runs per mode, best time kept (the plain path on L runs once)")
    ap.add_argument("--defects", default="all",
                    help="defect boards after L: all, none, or a comma-separated list")
    ap.add_argument("--triggers", default="all",
                    help="trigger boards: all, none, or a comma-separated list")
    a = ap.parse_args()

    need_time()
    bench = os.path.join(a.build, "bench", "bench_convert")
    check = os.path.join(a.build, "bench", "bench_check")
    data = os.path.join(a.build, "bench-data")
    os.makedirs(data, exist_ok=True)
    results = {}

    for size in a.sizes.split(","):
        holes, comps, width, height = SIZES[size]
        base = os.path.join(data, size)
        if not os.path.exists(base + ".emn"):
            subprocess.run([sys.executable, os.path.join(HERE, "gen_board.py"), base,
                            "--holes", str(holes), "--comps", str(comps), "--width", str(width),
                            "--height", str(height)], check=True)
        row = {}
        row["fast"] = timed([bench, "fast", base + ".emn"], a.runs)
        os.replace(base + ".wrl", base + ".fast.wrl")
        row["fast_bytes"] = os.path.getsize(base + ".fast.wrl")
        counts = count(bench, base + ".fast.wrl")
        # The same run writing binary glTF, and the same GLB through tinygltf's writer.
        row["glb"] = timed([bench, "glb", base + ".emn"], a.runs)
        row["glb_bytes"] = os.path.getsize(base + ".glb")
        lib = os.path.join(a.build, "bench", "bench_gltf_library")
        if os.path.exists(lib):
            row["tinygltf"] = timed([lib, base + ".emn", base + ".lib.glb"], a.runs)
            row["tinygltf_bytes"] = os.path.getsize(base + ".lib.glb")
            os.remove(base + ".lib.glb")
        os.remove(base + ".glb")
        row["fast1"] = timed([bench, "fast1", base + ".emn"], a.runs)
        row["fast1_bytes"] = os.path.getsize(base + ".wrl")
        # The threads share the tiles out; the scene must not show it.
        row["threads_same"] = filecmp.cmp(base + ".wrl", base + ".fast.wrl", shallow=False)
        os.remove(base + ".wrl")
        # And on 2 and 64 (more threads than the machine has cores).
        for n in (2, 64):
            subprocess.run([bench, "threads", str(n), base + ".emn"], check=True,
                           stderr=subprocess.DEVNULL)
            row["threads_same"] = row["threads_same"] and filecmp.cmp(
                base + ".wrl", base + ".fast.wrl", shallow=False)
            os.remove(base + ".wrl")
        row["iofloor"] = timed([bench, "iofloor", str(counts["points"]), str(counts["faces"]),
                                base + ".floor"], a.runs)
        row["iofloor_bytes"] = os.path.getsize(base + ".floor")
        os.remove(base + ".floor")
        row["contour_vertices"] = counts["firstpoints"] // 2
        # GLU alone: one triangulation of the slab's contours as a single polygon, timed
        # inside the process around the GLU calls only (not on XL, where it takes many
        # minutes, as the plain path does).
        if size != "XL":
            out = subprocess.run([bench, "glu", base + ".emn"], stdout=subprocess.PIPE,
                                 universal_newlines=True, check=True).stdout.split()
            row["glu"] = float(out[1])
        if not a.no_plain and size != "XL":
            row["plain"] = timed([bench, "plain", base + ".emn"], 1 if size == "L" else a.runs)
            os.replace(base + ".wrl", base + ".plain.wrl")
            row["plain_bytes"] = os.path.getsize(base + ".plain.wrl")
            # In the reference no vertex is added to the contours: its slab's vertices are
            # exactly the contour vertices.
            row["contour_vertices"] = count(bench, base + ".plain.wrl")["firstpoints"] // 2
            r = subprocess.run([check, base + ".plain.wrl", base + ".fast.wrl"],
                               stdout=subprocess.PIPE, universal_newlines=True)
            row["check"] = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else "no output"
            row["check_board"] = r.stdout.strip().splitlines()[0] if r.stdout.strip() else ""
        results[size] = row

        print("\n== %s: %d holes, %d components; %d %s" %
              (size, holes, comps, row["contour_vertices"],
               "vertices in the fast slab (cut points included)" if a.no_plain
               else "contour vertices in the slab"))
        print("  %-8s %9s %10s %13s   (best wall time of %d runs; plain on L: one run)" %
              ("mode", "wall s", "peak MB", "output bytes", a.runs))
        for mode in ("fast", "glb", "tinygltf", "fast1", "plain", "iofloor"):
            if mode in row:
                print("  %-8s %9.2f %10.1f %13d" % (mode, row[mode][0], row[mode][1] / 1e6,
                                                    row[mode + "_bytes"]))
        f = row["fast"][0]
        if "glu" in row:
            print("  GLU alone, one pass over the slab's contours: %.2f s; fast / GLU alone "
                  "%.2f x" % (row["glu"], ratio(f, row["glu"])))
        print("  fast / iofloor        %6.2f x   (one thread: %.2f x)" %
              (ratio(f, row["iofloor"][0]), ratio(row["fast1"][0], row["iofloor"][0])))
        print("  1, 2, 8 and 64 threads write the same scene: %s" %
              ("yes" if row["threads_same"] else "NO"))
        if "plain" in row:
            print("  plain / fast          %6.1f x" % (ratio(row["plain"][0], f)))
        print("  glb / wrl: time %.2f x, peak %.2f x, file %.2f x" %
              (ratio(row["glb"][0], f), ratio(row["glb"][1], row["fast"][1]),
               ratio(row["glb_bytes"], row["fast_bytes"])))
        print("  fast peak per contour vertex  %6.0f bytes" %
              (row["fast"][1] / max(1, row["contour_vertices"])))
        if "plain" in row:
            print("  plain peak per contour vertex %6.0f bytes" %
                  (row["plain"][1] / max(1, row["contour_vertices"])))
            print("  fast against plain: %s" % row["check"])
            print("    %s" % row["check_board"])
        sys.stdout.flush()

    step = run_step(a, data, results)

    if "L" in results and a.defects != "none":
        results["defects"] = run_defects(a, bench, check, data, results["L"])

    if a.triggers != "none":
        results["triggers"] = run_triggers(a, bench, check, data)

    if "M" in results and "L" in results:
        m, l = results["M"], results["L"]
        print("\n== growth M -> L (4x the holes)")
        print("  fast    %5.2f x" % (ratio(l["fast"][0], m["fast"][0])))
        print("  fast1   %5.2f x" % (ratio(l["fast1"][0], m["fast1"][0])))
        if "plain" in m and "plain" in l:
            print("  plain   %5.2f x" % (ratio(l["plain"][0], m["plain"][0])))
        print("  iofloor %5.2f x" % (ratio(l["iofloor"][0], m["iofloor"][0])))

    assembly(a.build, data, a.runs)

    if "L" in results:
        l = results["L"]
        print("\n== targets on L")
        ok = l["fast"][0] <= 2.0 * l["iofloor"][0]
        print("  fast <= 2 x I/O floor:           %s (%.2f x; one thread %.2f x)" %
              ("met" if ok else "MISSED", l["fast"][0] / l["iofloor"][0],
               l["fast1"][0] / l["iofloor"][0]))
        if "plain" in l:
            r = l["plain"][0] / l["fast"][0]
            print("  >= 20 x faster than plain:       %s (%.1f x)" %
                  ("met" if r >= 20 else "MISSED", r))
        if "M" in results:
            g = l["fast"][0] / results["M"]["fast"][0]
            print("  growth M -> L <= 4.5 x:          %s (%.2f x)" %
                  ("met" if g <= 4.5 else "MISSED", g))
        print("  within 3 x of GLU alone:         %s (%.2f x)" %
              ("met" if l["fast"][0] <= 3.0 * l["glu"] else "MISSED", l["fast"][0] / l["glu"]))
        print("  glb time <= wrl time:            %s (%.2f s, %.2f s)" %
              ("met" if l["glb"][0] <= l["fast"][0] else "MISSED", l["glb"][0], l["fast"][0]))
        r = l["glb_bytes"] / l["fast_bytes"]
        print("  glb file <= 0.35 x wrl file:     %s (%.2f x)" % ("met" if r <= 0.35 else "MISSED", r))
        ok = l["glb"][1] <= l["fast"][1] + l["glb_bytes"]
        print("  glb peak <= wrl peak + buffer:   %s (%.0f MB, %.0f + %.0f MB)" %
              ("met" if ok else "MISSED", l["glb"][1] / 1e6, l["fast"][1] / 1e6,
               l["glb_bytes"] / 1e6))
        b = l["fast"][1] / max(1, l["contour_vertices"])
        print("  peak <= 300 bytes/contour vertex: %s (%.0f)" % ("met" if b <= 300 else "MISSED", b))
        print("  fast1 / fast >= 3 x (all cores against one): %s (%.2f x)" %
              ("met" if l["fast1"][0] >= 3.0 * l["fast"][0] else "MISSED",
               l["fast1"][0] / l["fast"][0]))
        print("  fast / I/O floor < 1.0:          %s (%.2f x)" %
              ("met" if l["fast"][0] < l["iofloor"][0] else "MISSED",
               l["fast"][0] / l["iofloor"][0]))
        print("  peak <= 150 bytes/contour vertex: %s (%.0f)" % ("met" if b <= 150 else "MISSED", b))
        for name, row in results.get("defects", {}).items():
            r = row["fast"][0] / row["clean"]
            ok = r <= 1.5 and row["path"] == "fast" and row.get("check", "OK").startswith("OK")
            print("  %-18s <= 1.5 x clean L, fast, same volume: %s (%.2f x, %s%s)" %
                  (name, "met" if ok else "MISSED", r, row["path"],
                   "" if "check" not in row else ", " + row["check"].split(":")[0]))


    if results.get("triggers"):
        print("\n== targets on the trigger boards")
        for name, row in results["triggers"].items():
            r = ratio(row["fast"][0], row["apart"])
            ok = r <= 1.5 and row["path"] == "fast" and row["check"].startswith("OK")
            print("  %-14s <= 1.5 x its comparison, fast, same volume: %s (%.2f x, %s, %s)" %
                  (name, "met" if ok else "MISSED", r, row["path"], row["check"].split(":")[0]))


def run_step(a, data, results):
    """STEP of M and L beside their VRML, and against Open CASCADE's floor."""
    slabforge = os.path.join(a.build, "slabforge")
    bench_step = os.path.join(a.build, "bench", "bench_step")
    sizes = [s for s in ("M", "L") if s in results]
    if not sizes or not os.path.exists(bench_step):
        return {}
    # An L run takes half a minute: fewer runs than the VRML modes.
    runs = max(1, min(a.runs, 2))
    rows = {}
    print("\n== STEP (best wall time of %d runs; floor: Open CASCADE's transfer and text of the "
          "same solids, built once)" % runs)
    print("  %-4s %8s %9s %9s %8s %8s %9s %9s" % ("size", "step s", "peak MB", "file MB",
                                                   "floor s", "/floor", "wrl s", "wrl MB"))
    for size in sizes:
        base = os.path.join(data, size)
        row = {}
        row["step"] = timed([slabforge, "-f", base + ".emn", "-o", base + ".step"], runs)
        row["bytes"] = os.path.getsize(base + ".step")
        floors = []
        for _ in range(runs):
            out = subprocess.run([bench_step, "floor", base + ".emn", base + ".floor.step"],
                                 stdout=subprocess.PIPE, universal_newlines=True, check=True)
            floors.append(float(out.stdout.split()[-1]))
        row["floor"] = min(floors)
        os.remove(base + ".floor.step")
        os.remove(base + ".step")
        wrl = results[size]["fast"]
        print("  %-4s %8.2f %9.0f %9.1f %8.2f %8.2f %9.2f %9.0f" %
              (size, row["step"][0], row["step"][1] / 1e6, row["bytes"] / 1e6, row["floor"],
               row["step"][0] / row["floor"], wrl[0], wrl[1] / 1e6))
        rows[size] = row
        sys.stdout.flush()
    if "L" in rows:
        l = rows["L"]
        print("  targets on L:")
        r = l["step"][0] / l["floor"]
        print("    within 1.3 x of the floor:     %s (%.2f x)" % ("met" if r <= 1.3 else "MISSED", r))
        print("    peak under 6 GB:               %s (%.2f GB)" %
              ("met" if l["step"][1] < 6e9 else "MISSED", l["step"][1] / 1e9))
        if "M" in rows:
            # L has 4 x the holes and 5 x the components of M.
            g = l["step"][0] / rows["M"]["step"][0]
            gb = l["bytes"] / rows["M"]["bytes"]
            print("    linear growth M -> L:          %s (time %.2f x, file %.2f x)" %
                  ("met" if g <= 1.25 * gb else "MISSED", g, gb))
    return rows


def run_defects(a, bench, check, data, clean):
    """The L board with one fault each: times against the clean board and its floor,
    which path the slab took, peak memory, and the check against the plain scene."""
    import gen_board
    holes, comps = SIZES["L"][:2]
    names = sorted(gen_board.DEFECTS) if a.defects == "all" else a.defects.split(",")
    rows = {}
    print("\n== defect boards: L with one fault each (clean L: fast %.2f s, floor %.2f s;\n"
          "   /clean: against the clean board run in turn with it)" %
          (clean["fast"][0], clean["iofloor"][0]))
    print("  %-18s %8s %8s %8s %6s %9s %9s  %s" % ("defect", "fast s", "/clean", "/floor",
                                                   "path", "peak MB", "plain s", "fast vs plain"))
    for name in names:
        base = os.path.join(data, "L-" + name)
        if not os.path.exists(base + ".emn"):
            subprocess.run([sys.executable, os.path.join(HERE, "gen_board.py"), base,
                            "--holes", str(holes), "--comps", str(comps), "--defect", name],
                           check=True)
        row = {}
        # The clean board runs in turn with the defect board, so that the ratio holds on a
        # shared machine whose load drifts; the best of each is kept.
        clean_emn = os.path.join(data, "L.emn")
        best, best_clean, err = None, None, ""
        for _ in range(a.runs):
            secs, rss, err = timed_once([bench, "fast", base + ".emn"])
            best = (secs, rss) if best is None else (min(best[0], secs), max(best[1], rss))
            secs = timed_once([bench, "fast", clean_emn])[0]
            best_clean = secs if best_clean is None else min(best_clean, secs)
        os.remove(os.path.join(data, "L.wrl"))
        row["fast"] = best
        row["clean"] = best_clean
        # The converter says so when a large layer goes to the three passes.
        row["path"] = "plain" if "large layer:" in err else "fast"
        os.replace(base + ".wrl", base + ".fast.wrl")
        if not a.no_plain:
            row["plain"] = timed([bench, "plain", base + ".emn"], 1)
            os.replace(base + ".wrl", base + ".plain.wrl")
            r = subprocess.run([check, base + ".plain.wrl", base + ".fast.wrl"],
                               stdout=subprocess.PIPE, universal_newlines=True)
            out = r.stdout.strip().splitlines()
            row["check"] = out[-1] if out else "no output"
            row["check_board"] = out[0] if out else ""
        rows[name] = row
        print("  %-18s %8.2f %8.2f %8.2f %6s %9.1f %9s  %s" %
              (name, row["fast"][0], row["fast"][0] / row["clean"],
               row["fast"][0] / clean["iofloor"][0], row["path"], row["fast"][1] / 1e6,
               "%.1f" % row["plain"][0] if "plain" in row else "-", row.get("check", "-")))
        if "check_board" in row:
            print("  %-18s %s" % ("", row["check_board"]))
        sys.stdout.flush()
    return rows


def run_triggers(a, bench, check, data):
    """Each trigger board timed in turn with its comparison board, the path its slab took,
    closed and the volume against its own plain scene."""
    import gen_board
    names = sorted(gen_board.TRIGGERS) if a.triggers == "all" else a.triggers.split(",")
    rows = {}
    print("\n== trigger boards: holes that touch in larger groups, each timed in turn with its\n"
          "   comparison board (the same holes, none touching); best of the runs")
    print("  %-14s %8s %8s %8s %6s %9s %9s  %s" % ("board", "fast s", "apart s", "/apart",
                                                   "path", "peak MB", "plain s", "fast vs plain"))
    for name in names:
        base = os.path.join(data, "T-" + name)
        apart = base + "-apart"
        for out, extra in ((base, []), (apart, ["--apart"])):
            if not os.path.exists(out + ".emn"):
                subprocess.run([sys.executable, os.path.join(HERE, "gen_board.py"), out,
                                "--trigger", name] + extra, check=True)
        row = {}
        best, best_apart, err, runs = None, None, "", a.runs
        r = 0
        while r < runs:
            secs, rss, err = timed_once([bench, "fast", base + ".emn"])
            best = (secs, rss) if best is None else (min(best[0], secs), max(best[1], rss))
            secs = timed_once([bench, "fast", apart + ".emn"])[0]
            best_apart = secs if best_apart is None else min(best_apart, secs)
            # A board that takes minutes runs once.
            if best[0] > 30.0:
                runs = 1
            r += 1
        os.remove(apart + ".wrl")
        row["fast"] = best
        row["apart"] = best_apart
        notes = re.findall(r"large layer: ([^;]*);", err)
        row["path"] = "plain" if notes else "fast"
        row["reason"] = notes[0] if notes else ""
        os.replace(base + ".wrl", base + ".fast.wrl")
        # Where the slab took the full passes the fast scene is the plain one already.
        if not a.no_plain and row["path"] == "fast":
            row["plain"] = timed([bench, "plain", base + ".emn"], 1)
            os.replace(base + ".wrl", base + ".plain.wrl")
            ref = base + ".plain.wrl"
        else:
            ref = base + ".fast.wrl"
        out = subprocess.run([check, ref, base + ".fast.wrl"], stdout=subprocess.PIPE,
                             universal_newlines=True).stdout.strip().splitlines()
        row["check"] = out[-1] if out else "no output"
        row["check_board"] = out[0] if out else ""
        rows[name] = row
        print("  %-14s %8.2f %8.2f %8.2f %6s %9.1f %9s  %s" %
              (name, row["fast"][0], row["apart"], ratio(row["fast"][0], row["apart"]), row["path"],
               row["fast"][1] / 1e6, "%.1f" % row["plain"][0] if "plain" in row else "-",
               row["check"] if "plain" in row else row["check"] + " (against itself)"))
        print("  %-14s %s" % ("", row["check_board"]))
        if row["reason"]:
            print("  %-14s full passes: %s" % ("", row["reason"]))
        sys.stdout.flush()
    return rows


if __name__ == "__main__":
    main()
