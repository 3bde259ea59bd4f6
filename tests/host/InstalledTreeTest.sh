#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a host's developers
# rely on there: the files and links, the pkg-config and CMake package files (a
# small C host is built against them and loads the library), and that the installed
# selhost gives the same result text as the built one and finds the installed
# library, also after the whole tree has been moved.
#
# The CTest entry passes the build's facts in the environment: CMAKE, PKG_CONFIG,
# ZADU_SOURCE, ZADU_BUILD, ZADU_VERSION, ZADU_SOVERSION, ZADU_BINDIR, ZADU_LIBDIR,
# ZADU_INCLUDEDIR, ZADU_DATADIR, ZADU_DOCDIR (relative to the prefix), ZADU_SELHOST,
# ZADU_DEMODB (the built programs).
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
if "$CMAKE" -S "$work/host" -B "$work/host/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/host.log" 2>&1 &&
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

# --- the installed tree moved as a whole: selhost result and the library ---------
moved="$work/moved"
mv "$prefix" "$moved"
selhost="$moved/$ZADU_BINDIR/selhost"
demo="$work/demo"
mkdir -p "$demo"
"$ZADU_DEMODB" "$demo/demo.fdb" "$demo/KUNDEN.sel" >"$work/demodb.log" 2>&1 || {
  cat "$work/demodb.log" >&2
  fail "demodb"
}
sed -e "s#@DEMO@#$demo#g" "$moved/$ZADU_DOCDIR/sample-params.txt" >"$demo/params.txt"
for name in "" "Kunde aus der Liste"; do
  args=(result --selection "$demo/KUNDEN.sel" --params "$demo/params.txt")
  [ -z "$name" ] || args+=(--name "$name")
  "$ZADU_SELHOST" "${args[@]}" >"$work/built.txt" 2>&1
  built_exit=$?
  "$selhost" "${args[@]}" >"$work/installed.txt" 2>&1
  installed_exit=$?
  expect_equal "selhost result ${name:-(first)}: exit" "0 0" "$built_exit $installed_exit"
  grep -q '^ModalResult=True' "$work/built.txt" || fail "selhost result ${name:-(first)}: $(head -c 300 "$work/built.txt")"
  cmp -s "$work/built.txt" "$work/installed.txt" || fail "selhost result ${name:-(first)}: installed and built texts differ"
done

# The dialog form finds the moved library beside it: without a window system the
# library answers "False" (exit 1); a library it cannot load would be exit 2.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
output=$("${no_display[@]}" "$selhost" --params "$demo/params.txt" 2>"$work/selhost.err")
expect_equal "installed selhost without a display" "1 False" "$? $output"
rm -f "$moved/$ZADU_LIBDIR"/zaDuruvadev.so*
"${no_display[@]}" "$selhost" --params "$demo/params.txt" >/dev/null 2>"$work/selhost.err"
expect_equal "installed selhost without its library: exit" 2 $?
grep -qF "$moved/$ZADU_LIBDIR/zaDuruvadev.so" "$work/selhost.err" ||
  fail "installed selhost without its library names another file: $(cat "$work/selhost.err")"

[ "$failures" -eq 0 ] && echo "installed tree: all checks passed"
exit $((failures > 0))
