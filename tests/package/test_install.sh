#!/usr/bin/env bash
# Installs the build under a DESTDIR, then builds a small program against the installed IDF
# library twice, through find_package(idftools) and through pkg-config, and runs both on the
# example board. Nothing of the source or build tree may be needed by either.
#
# usage: test_install.sh BUILD_DIR SOURCE_DIR VERSION CXX [EXTRA_FLAGS]
#   EXTRA_FLAGS  compile and link flags the consumer needs (the sanitizers of the build)
set -euo pipefail

build=$1 source=$2 version=$3 cxx=$4 extra=${5:-}
work=$build/install-check
rm -rf "$work"
mkdir -p "$work"
root=$work/root
prefix=$root/usr/local

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr/local >"$work/install.log"
(cd "$root" && find . | LC_ALL=C sort) >"$work/tree.txt"
cat "$work/tree.txt"

for f in bin/slabforge bin/tracelift lib/libidf_core.a lib/libidf_outlines.a \
    lib/libidf_parser.a lib/libplane_geometry.a include/idftools/idf_parser.h include/idftools/idf_version.h \
    lib/cmake/idftools/idftoolsConfig.cmake lib/cmake/idftools/idftoolsConfigVersion.cmake \
    lib/pkgconfig/idftools.pc share/man/man1/slabforge.1.gz share/man/man1/tracelift.1.gz \
    share/doc/idftools/README.md share/doc/idftools/CHANGELOG.md; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Internal headers and the programs' own headers are not part of the library.
for f in idf_parser_internal.h vrml_layer.h vrml_layer_fast.h vrml_layer_internal.h slabforge.h \
    tracelift.h; do
    [ ! -e "$prefix/include/idftools/$f" ] || fail "installed, but private: $f"
done
links=$(find "$root" -type l)
[ -z "$links" ] || fail "symbolic links installed: $links"
grep -q "IDFTOOLS_VERSION \"$version\"" "$prefix/include/idftools/idf_version.h" ||
    fail "idf_version.h does not name $version"

# Every installed header compiles on its own, from the installed tree alone.
for h in "$prefix"/include/idftools/*.h; do
    echo "#include <idftools/$(basename "$h")>" |
        "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$prefix/include" -x c++ - ||
        fail "header does not compile alone: $h"
done

expected="idftools $version: "
# The board is copied, so that the run depends on nothing in the source tree.
cp "$source/examples/demo.emn" "$source/examples/demo.emp" "$work/"

# Through the CMake package.
cmake -S "$source/tests/package/consumer" -B "$work/consumer-cmake" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="$extra" \
    -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$work/consumer-cmake.log" ||
    { cat "$work/consumer-cmake.log"; fail "configuring the find_package consumer"; }
grep -q "idftools_DIR:PATH=$prefix/lib/cmake/idftools" "$work/consumer-cmake/CMakeCache.txt" ||
    fail "find_package found another idftools: $(grep idftools_DIR "$work/consumer-cmake/CMakeCache.txt")"
cmake --build "$work/consumer-cmake" >>"$work/consumer-cmake.log" ||
    { cat "$work/consumer-cmake.log"; fail "building the find_package consumer"; }
out_cmake=$("$work/consumer-cmake/idf_consumer" "$work/demo.emn" 2>"$work/consumer-cmake.err")
echo "find_package: $out_cmake"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion idftools)" = "$version" ] || fail "pkg-config: wrong version"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror $extra -o "$work/idf_consumer_pc" \
    "$source/tests/package/consumer/consumer.cpp" $(pkg-config --cflags --libs idftools) ||
    fail "building the pkg-config consumer"
out_pc=$("$work/idf_consumer_pc" "$work/demo.emn" 2>"$work/consumer-pc.err")
echo "pkg-config:   $out_pc"

case $out_cmake in "$expected"*" components, "*" board holes") ;; *) fail "find_package consumer: $out_cmake" ;; esac
[ "$out_pc" = "$out_cmake" ] || fail "the two consumers differ"

# The installed programs run from the tree too.
"$prefix/bin/slabforge" -h 2>&1 | head -1 | grep -qx "slabforge $version" ||
    fail "installed slabforge -h does not start with its version"
echo "OK"
