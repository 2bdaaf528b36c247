#!/usr/bin/env bash
# FreeCAD (Debian freecad, freecadcmd) reads the STEP files slabforge writes.
#   scripts/freecad-step-check.sh [--valid] [--import] FILE.step...
# --valid runs FreeCAD's shape check on every solid; --import imports the assembly as a
# document (FreeCAD 0.20's importer may crash under freecadcmd; the geometry read does not).
set -euo pipefail

command -v freecadcmd >/dev/null 2>&1 || { echo "freecadcmd not found (Debian package freecad)" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
valid=0
import=0
status=0
for arg in "$@"; do
    case "$arg" in
        --valid) valid=1 ;;
        --import) import=1 ;;
        *)
            # The banner and the start-up lines of freecadcmd are not ours.
            if ! STEP_FILE="$(realpath "$arg")" STEP_VALID=$valid STEP_IMPORT=$import \
                freecadcmd "$here/freecad_step_check.py" 2>&1 | sed -n '/^FreeCAD [0-9.]*, file /,$p'; then
                status=1
            fi
            ;;
    esac
done
exit $status
