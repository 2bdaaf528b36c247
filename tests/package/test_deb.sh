#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, converts the example
# board with the installed /usr/bin/slabforge, builds a program against the installed library,
# and removes the package again, checking that none of its files is left. Needs root (or sudo
# without a password); skipped otherwise.
#
# usage: test_deb.sh BUILD_DIR SOURCE_DIR VERSION
# Exit status 77: skipped (the reason is printed).
set -euo pipefail

build=$1 source=$2 version=$3
work=$build/deb-check

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    run=(sudo -n)
else
    skip "installing a package needs root or sudo without a password"
fi

rm -rf "$work"
mkdir -p "$work/package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/package" -maxdepth 1 -name "idftools_${version}_*.deb")
[ -n "$deb" ] && [ -f "$deb" ] || fail "no idftools_${version}_*.deb in $work/package"
dpkg-deb --info "$deb" | tee "$work/info.txt"
grep -qE '^ Depends: .*libc6' "$work/info.txt" || fail "the package declares no runtime dependencies"
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' >"$work/files.txt"

# Engineers and CI runs on one machine take turns with the one system-wide package.
exec 9>/tmp/idftools-deb-check.lock
flock -w 3600 9 || fail "another run of this test holds the lock for over an hour"

if dpkg-query -W -f='${Status}' idftools 2>/dev/null | grep -q "install ok installed"; then
    skip "a package idftools is installed on this machine already; not replacing it"
fi
while read -r f; do
    [ ! -e "$f" ] || skip "$f exists already; installing the package would replace it"
done <"$work/files.txt"

apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q)
cleanup() {
    "${run[@]}" "${apt[@]}" purge idftools >>"$work/apt.log" 2>&1 || true
}
trap cleanup EXIT

# A path relative to the working directory tells apt-get this is a file, not a package name.
(cd "$(dirname "$deb")" && "${run[@]}" "${apt[@]}" install --no-install-recommends "./$(basename "$deb")") \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
dpkg-query -W -f='${Version}\n' idftools | grep -qx "$version" || fail "not installed as $version"

mkdir -p "$work/board"
cp "$source/examples/demo.emn" "$source/examples/demo.emp" "$work/board/"
/usr/bin/slabforge -f "$work/board/demo.emn" >"$work/slabforge.log" 2>&1 ||
    { cat "$work/slabforge.log"; fail "the installed slabforge failed"; }
head -c 15 "$work/board/demo.wrl" | grep -qx "#VRML V2.0 utf8" || fail "no VRML scene written"
grep -q "Scene written to" "$work/slabforge.log" || fail "no closing message"
/usr/bin/slabforge -h 2>&1 | head -1 | grep -qx "slabforge $version" || fail "slabforge -h: version"
man -w slabforge >/dev/null 2>&1 || fail "man does not find slabforge(1)"
echo "installed, converted: $(tail -1 "$work/slabforge.log")"
# The library is found where a system's own packages are, with no path given.
env -u PKG_CONFIG_PATH -u PKG_CONFIG_LIBDIR pkg-config --exists idftools ||
    fail "pkg-config does not find the installed idftools.pc"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/idf_consumer" "$source/tests/package/consumer/consumer.cpp" \
    $(env -u PKG_CONFIG_PATH -u PKG_CONFIG_LIBDIR pkg-config --cflags --libs idftools) ||
    fail "building against the installed package"
"$work/idf_consumer" "$work/board/demo.emn" | grep -q "^idftools $version: " ||
    fail "the program built against the package"

"${run[@]}" "${apt[@]}" purge idftools >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
trap - EXIT
! dpkg-query -W -f='${Status}' idftools 2>/dev/null | grep -q "installed" ||
    fail "still installed after the purge"
left=""
while read -r f; do
    [ ! -e "$f" ] || left+=" $f"
done <"$work/files.txt"
[ -z "$left" ] || fail "left behind:$left"
echo "OK: removed, no file left"
