#!/usr/bin/env bash
# Installs what is needed, builds, and opens the selection dialog through selhost
# with the sample parameter text on an embedded demo database and a demo selection
# file (a few stored selections and a field list); selhost prints the result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZADU_TESTS=OFF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window can open." >&2
  echo "run-demo: start it inside a desktop session, or under Xvfb: xvfb-run -a $0" >&2
  exit 3
fi

demo="$root/build/demo"
mkdir -p "$demo"
"$root/build/host/demodb" "$demo/demo.fdb" "$demo/KUNDEN.sel"
params="$demo/params.txt"
sed -e "s#@DEMO@#$demo#g" "$root/host/sample-params.txt" > "$params"
echo "run-demo: the dialog works on $demo/KUNDEN.sel; its result follows when it closes."
exec "$root/build/host/selhost" --params "$params"
