#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a host's developers
# rely on there: the files and links, the pkg-config and CMake package files (a
# small C host is built against them and loads the library), and that the installed
# selhost gives the same result text as the built one and finds the installed
# library, also after the whole tree has been moved. Then makes the Debian package
# and checks its dependencies and, unpacked, the same of its files under /usr.
#
# The CTest entry passes the build's facts in the environment: CMAKE, CPACK, PKG_CONFIG,
# ZADU_SOURCE, ZADU_BUILD, ZADU_VERSION, ZADU_SOVERSION, ZADU_BINDIR, ZADU_LIBDIR,
# ZADU_INCLUDEDIR, ZADU_DATADIR, ZADU_DOCDIR (relative to the prefix), ZADU_SELHOST,
# ZADU_DEMODB (the built programs), ZADU_PROBE_FLAGS (compiler flags the small host
# needs to load this build's library, such as the sanitizers').
set -uo pipefail

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_equal() { # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/zadu-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

if ! "$CMAKE" --install "$ZADU_BUILD" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

lib="$prefix/$ZADU_LIBDIR"
soname="zaDuruvadev.so.$ZADU_SOVERSION"

# --- the files and links --------------------------------------------------------
for file in "$lib/zaDuruvadev.so.$ZADU_VERSION" "$prefix/$ZADU_INCLUDEDIR/zaDuruvadev.h" \
    "$lib/pkgconfig/zaDuruvadev.pc" "$lib/cmake/zaDuruvadev/zaDuruvadevConfig.cmake" \
    "$lib/cmake/zaDuruvadev/zaDuruvadevConfigVersion.cmake" "$lib/cmake/zaDuruvadev/zaDuruvadevTargets.cmake" \
    "$prefix/$ZADU_DATADIR/fontconfig/conf.avail/30-zaduruvadev-arial.conf" \
    "$prefix/$ZADU_DOCDIR/sample-params.txt"; do
  [ -f "$file" ] && [ ! -L "$file" ] || fail "missing file ${file#"$prefix"/}"
done
[ -x "$prefix/$ZADU_BINDIR/selhost" ] || fail "missing program $ZADU_BINDIR/selhost"
# The loader's chain: the name hosts load -> the soname -> the versioned file.
expect_equal "link zaDuruvadev.so" "$soname" "$(readlink "$lib/zaDuruvadev.so")"
expect_equal "link $soname" "zaDuruvadev.so.$ZADU_VERSION" "$(readlink "$lib/$soname")"
expect_equal "SONAME" "[$soname]" \
  "$(readelf -d "$lib/zaDuruvadev.so.$ZADU_VERSION" | sed -n 's/.*(SONAME).*: //p')"
cmp -s "$ZADU_SOURCE/host/zaDuruvadev.h" "$prefix/$ZADU_INCLUDEDIR/zaDuruvadev.h" || fail "installed header differs"
# fontconfig reads the alias through its configuration folder of the prefix.
alias_link="$prefix/etc/fonts/conf.d/30-zaduruvadev-arial.conf"
[ -L "$alias_link" ] || fail "missing link etc/fonts/conf.d/30-zaduruvadev-arial.conf"
cmp -s "$ZADU_SOURCE/scripts/fontconfig/30-zaduruvadev-arial.conf" "$alias_link" || fail "font alias link does not reach the alias"

# --- nothing installed points back into the build or the sources --------------
for elf in "$prefix/$ZADU_BINDIR/selhost" "$lib/zaDuruvadev.so.$ZADU_VERSION"; do
  readelf -d "$elf" | grep -Eq '\((RPATH|RUNPATH)\)' && fail "${elf#"$prefix"/} has a run path"
done
for dir in "$ZADU_BUILD" "$ZADU_SOURCE"; do
  found=$(grep -rIl -- "$dir" "$prefix")
  [ -z "$found" ] || fail "installed text files name $dir: $found"
done

# --- pkg-config ----------------------------------------------------------------
export PKG_CONFIG_PATH="$lib/pkgconfig"
expect_equal "pkg-config --cflags" "-I$prefix/$ZADU_INCLUDEDIR" "$("$PKG_CONFIG" --cflags zaDuruvadev | xargs)"
expect_equal "pkg-config library" "$lib/zaDuruvadev.so" "$("$PKG_CONFIG" --variable=library zaDuruvadev)"
expect_equal "pkg-config soname" "$soname" "$("$PKG_CONFIG" --variable=soname zaDuruvadev)"
expect_equal "pkg-config --modversion" "$ZADU_VERSION" "$("$PKG_CONFIG" --modversion zaDuruvadev)"

# --- find_package: a C host built against the installed tree loads the library --
mkdir -p "$work/host"
cat >"$work/host/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(probe C)
find_package(zaDuruvadev 1 REQUIRED)
add_executable(probe probe.c)
target_link_libraries(probe PRIVATE zaDuruvadev::header ${CMAKE_DL_LIBS})
target_compile_definitions(probe PRIVATE LIBRARY="${zaDuruvadev_LIBRARY}")
file(GENERATE OUTPUT found.txt CONTENT "${zaDuruvadev_INCLUDE_DIR}\n$<TARGET_FILE:zaDuruvadev::zaDuruvadev>\n")
EOF
cat >"$work/host/probe.c" <<'EOF'
#include <zaDuruvadev.h>
#include <dlfcn.h>
#include <stdio.h>
int main(void)
{
    void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) { fprintf(stderr, "%s\n", dlerror()); return 2; }
    showform_fn entry = (showform_fn)dlsym(library, "showform");
    if (!entry) return 3;
    printf("%s\n%s\n", LIBRARY, entry(0, "Sprache=DEU\r\n"));
    return 0;
}
EOF
if "$CMAKE" -S "$work/host" -B "$work/host/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="${ZADU_PROBE_FLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${ZADU_PROBE_FLAGS:-}" >"$work/host.log" 2>&1 &&
    "$CMAKE" --build "$work/host/build" >>"$work/host.log" 2>&1; then
  expect_equal "find_package include folder and library file" \
    "$(printf '%s\n%s' "$prefix/$ZADU_INCLUDEDIR" "$lib/zaDuruvadev.so.$ZADU_VERSION")" "$(cat "$work/host/build/found.txt")"
  # Without a window system showform answers "False" instead of opening the dialog.
  expect_equal "probe host" "$(printf '%s\n%s' "$lib/zaDuruvadev.so" False)" \
    "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/host/build/probe" 2>"$work/probe.err")"
else
  cat "$work/host.log" >&2
  fail "a host's build with find_package(zaDuruvadev)"
fi

# --- the programs of an installed tree -----------------------------------------
demo="$work/demo"
mkdir -p "$demo"
"$ZADU_DEMODB" "$demo/demo.fdb" "$demo/KUNDEN.sel" >"$work/demodb.log" 2>&1 || {
  cat "$work/demodb.log" >&2
  fail "demodb"
}
sed -e "s#@DEMO@#$demo#g" "$prefix/$ZADU_DOCDIR/sample-params.txt" >"$demo/params.txt"

same_results() { # what, selhost: the installed selhost result gives the built one's text
  local name args built_exit installed_exit
  for name in "" "Kunde aus der Liste"; do
    args=(result --selection "$demo/KUNDEN.sel" --params "$demo/params.txt")
    [ -z "$name" ] || args+=(--name "$name")
    "$ZADU_SELHOST" "${args[@]}" >"$work/built.txt" 2>&1
    built_exit=$?
    "$2" "${args[@]}" >"$work/installed.txt" 2>&1
    installed_exit=$?
    expect_equal "$1 result ${name:-(first)}: exit" "0 0" "$built_exit $installed_exit"
    grep -q '^ModalResult=True' "$work/built.txt" || fail "$1 result ${name:-(first)}: $(head -c 300 "$work/built.txt")"
    cmp -s "$work/built.txt" "$work/installed.txt" || fail "$1 result ${name:-(first)}: installed and built texts differ"
  done
}

finds_its_library() { # what, prefix: the dialog form of selhost loads the prefix's library
  local selhost="$2/$ZADU_BINDIR/selhost" output
  local no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  # Without a window system the library answers "False" (exit 1); a library that
  # cannot be loaded is exit 2.
  output=$("${no_display[@]}" "$selhost" --params "$demo/params.txt" 2>"$work/selhost.err")
  expect_equal "$1 without a display" "1 False" "$? $output"
  rm -f "$2/$ZADU_LIBDIR"/zaDuruvadev.so*
  "${no_display[@]}" "$selhost" --params "$demo/params.txt" >/dev/null 2>"$work/selhost.err"
  expect_equal "$1 without its library: exit" 2 $?
  grep -qF "$2/$ZADU_LIBDIR/zaDuruvadev.so" "$work/selhost.err" ||
    fail "$1 without its library names another file: $(cat "$work/selhost.err")"
}

# The tree moved as a whole still finds its library.
moved="$work/moved"
mv "$prefix" "$moved"
same_results "installed selhost" "$moved/$ZADU_BINDIR/selhost"
finds_its_library "installed selhost" "$moved"

# --- the Debian package: the same tree under /usr, checked from its unpacked files --
if "$CPACK" --config "$ZADU_BUILD/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
  deb=$(ls "$work/package"/*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in libqt6widgets6 libqt6svg6 libfbclient2 qt6-qpa-plugins qt6-translations-l10n \
      firebird3.0-server-core fontconfig fonts-liberation2; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
  done
  root="$work/root"
  dpkg-deb -x "$deb" "$root"
  expect_equal "packaged font alias link" "../../../usr/$ZADU_DATADIR/fontconfig/conf.avail/30-zaduruvadev-arial.conf" \
    "$(readlink "$root/etc/fonts/conf.d/30-zaduruvadev-arial.conf")"
  [ -f "$root/usr/$ZADU_DATADIR/fontconfig/conf.avail/30-zaduruvadev-arial.conf" ] || fail "the package has no font alias"
  expect_equal "packaged pkg-config prefix" "prefix=/usr" "$(head -1 "$root/usr/$ZADU_LIBDIR/pkgconfig/zaDuruvadev.pc")"
  [ -f "$root/usr/$ZADU_INCLUDEDIR/zaDuruvadev.h" ] || fail "the package has no header"
  same_results "packaged selhost" "$root/usr/$ZADU_BINDIR/selhost"
  finds_its_library "packaged selhost" "$root/usr"
else
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
fi

[ "$failures" -eq 0 ] && echo "installed tree: all checks passed"
exit $((failures > 0))
