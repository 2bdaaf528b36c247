# Imports binary glTF files with Blender's own glTF importer and prints what it made: the
# number of objects, how many hold a mesh, and their names. Run it in background mode:
#
#   blender -b --factory-startup --python scripts/blender-import-glb.py -- A.glb [B.glb ...]
#
# Exits with status 1 when an import fails or brings in no mesh object.
import sys

import bpy

files = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
if not files:
    print("usage: blender -b --python scripts/blender-import-glb.py -- FILE.glb...")
    sys.exit(2)

status = 0
for path in files:
    bpy.ops.wm.read_factory_settings(use_empty=True)
    try:
        # The files carry no normals, so every face is flat either way; asking for flat
        # shading also steps around the guess at smooth faces, which fails in Blender 3.4
        # with NumPy 1.24 (np.bool is gone).
        result = bpy.ops.import_scene.gltf(filepath=path, import_shading="FLAT")
    except Exception as error:  # the importer raises on a file it cannot read
        print("%s: import failed: %s" % (path, error))
        status = 1
        continue
    objects = list(bpy.context.scene.objects)
    meshes = [o for o in objects if o.type == "MESH"]
    roots = [o.name for o in objects if o.parent is None]
    names = [o.name for o in objects]
    print("%s: %s; %d objects, %d with a mesh, %d vertices; root %s" %
          (path, ",".join(sorted(result)), len(objects), len(meshes),
           sum(len(o.data.vertices) for o in meshes), roots))
    shown = names if len(names) <= 40 else names[:20] + ["..."] + names[-5:]
    print("  names: %s" % ", ".join(shown))
    if "FINISHED" not in result or not meshes:
        status = 1
sys.exit(status)
