#!/usr/bin/env bash
# Fails when a C++ source of the project differs from its .clang-format layout.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-format
git ls-files -- '*.h' '*.cpp' | xargs -r clang-format --dry-run -Werror
