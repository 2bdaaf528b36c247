#!/usr/bin/env bash
# The manual pages are valid man(7): groff and man format them without a single warning.
# slabforge's page describes every option its usage lists.
#
# usage: test_man_pages.sh SLABFORGE_BIN SLABFORGE_PAGE TRACELIFT_PAGE
set -euo pipefail

slabforge=$1
shift
status=0

options=$("$slabforge" -h 2>&1 | grep -oE '^ +-[a-zA-Z]' | tr -d ' -' || true)
[ -n "$options" ] || { echo "FAIL: no options in the usage of $slabforge" >&2; exit 1; }
for o in $options; do
    if ! grep -qE "^\.(B|BI) \\\\-$o( |$)" "$1"; then
        echo "FAIL: option -$o of the usage is not in $1" >&2
        status=1
    fi
done

for page in "$@"; do
    warnings=$(groff -ww -man -z "$page" 2>&1 || echo "groff failed")
    warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null ||
        echo "man failed")
    if [ -n "$warnings" ]; then
        echo "FAIL: $page" >&2
        echo "$warnings" >&2
        status=1
    else
        echo "ok: $page"
    fi
done
exit $status
