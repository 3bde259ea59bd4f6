#!/usr/bin/env bash
# Builds the Debian package of the library, selhost and the header in build-deb/
# (a release build without tests) and prints the package's path:
#   make-deb.sh [cmake options...]
# Install it with: apt-get install ./build-deb/zaduruvadev_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

dir="$root/build-deb"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DZADU_TESTS=OFF -DZADU_BENCH=OFF -DZADU_FUZZ=OFF -DZADU_SANITIZE=OFF "$@"
cmake --build "$dir" --parallel "$(nproc)"
(cd "$dir" && cpack -G DEB)
ls "$dir"/zaduruvadev_*.deb
