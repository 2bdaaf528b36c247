# Reads a STEP file with FreeCAD (run by scripts/freecad-step-check.sh under freecadcmd) and
# prints what it found: solids, their validity, the product and instance names in the file.
# Settings come through the environment, since freecadcmd passes no arguments to a script:
#   STEP_FILE    the file to read
#   STEP_VALID   1: run FreeCAD's shape check too (slow: it grows as the square of the holes
#                in one face)
#   STEP_IMPORT  1: import the assembly as a document (Import.insert) instead of the geometry

import os
import re
import sys
import time

import FreeCAD
import Part

path = os.environ["STEP_FILE"]
print("FreeCAD %s, file %s" % (".".join(FreeCAD.Version()[:3]), os.path.basename(path)))

with open(path, "r", encoding="utf-8", errors="replace") as f:
    text = f.read()
products = re.findall(r"= PRODUCT\('([^']*)'", text)
instances = re.findall(r"NEXT_ASSEMBLY_USAGE_OCCURRENCE\('[^']*','([^']*)'", text)
print("file: %d products (%d distinct names), %d instances" %
      (len(products), len(set(products)), len(instances)))
print("root product: %s; first instances: %s" % (products[0] if products else "-",
                                                 ", ".join(instances[:6])))

if os.environ.get("STEP_IMPORT") == "1":
    import Import
    start = time.time()
    doc = FreeCAD.newDocument("check")
    Import.insert(path, doc.Name)
    shapes = [o for o in doc.Objects if hasattr(o, "Shape") and o.Shape.Solids]
    names = sorted(set(o.Label for o in doc.Objects))
    print("Import.insert: %.2f s, %d objects, %d with solids; labels include: %s" %
          (time.time() - start, len(doc.Objects), len(shapes), ", ".join(names[:8])))
    sys.exit(0)

start = time.time()
shape = Part.Shape()
shape.read(path)
print("Part.Shape.read: %.2f s, %d solids, %d faces" %
      (time.time() - start, len(shape.Solids), len(shape.Faces)))

if os.environ.get("STEP_VALID") == "1":
    start = time.time()
    bad = [i for i, s in enumerate(shape.Solids) if not s.isValid()]
    print("isValid: %.2f s, %d of %d solids invalid%s" %
          (time.time() - start, len(bad), len(shape.Solids),
           (" (first: %s)" % bad[:5]) if bad else ""))
    if bad:
        sys.exit(1)
