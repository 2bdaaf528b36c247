#!/usr/bin/env bash
# Renders docs/demo.png from the converted example board (needs Debian's view3dscene and xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
make demo
xvfb-run -a -s "-screen 0 1024x768x24" view3dscene docs/demo_view.wrl --screenshot 0 docs/demo.png
