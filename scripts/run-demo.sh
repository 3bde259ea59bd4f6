#!/usr/bin/env bash
# Installs what is needed, builds, and opens the selection dialog through selhost
# with the sample parameter text on an embedded demo database and a demo selection
# file (a few stored selections and a field list); selhost prints the result. The
# demo has its own build directory, so it never changes what the tests build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open." >&2
  echo "run-demo: start it inside a desktop session, or under Xvfb: xvfb-run -a $0" >&2
  exit 3
fi

. "$root/scripts/session-env.sh"
"$root/scripts/install-deps.sh"
dir="$root/build-demo"
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZADU_TESTS=OFF -DZADU_BENCH=OFF -DZADU_FUZZ=OFF -DZADU_SANITIZE=OFF

demo="$dir/demo"
mkdir -p "$demo"
"$dir/host/demodb" "$demo/demo.fdb" "$demo/KUNDEN.sel"
params="$demo/params.txt"
sed -e "s#@DEMO@#$demo#g" "$root/host/sample-params.txt" > "$params"
echo "run-demo: the dialog works on $demo/KUNDEN.sel; its result follows when it closes."
exec "$dir/host/selhost" --params "$params"
