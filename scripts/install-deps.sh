#!/usr/bin/env bash
# Installs every Debian package the project needs; safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  g++ cmake ninja-build pkg-config dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libqt6widgets6 libqt6printsupport6 libgl-dev
  qt6-svg-dev libqt6svg6 qt6-translations-l10n
  firebird3.0-server-core firebird3.0-server libfbclient2 firebird-dev firebird3.0-utils
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev libpugixml-dev libqt6sql6-ibase
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core fonts-liberation2 fontconfig
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The multi-user tests start a Firebird server of their own on a free loopback port;
# the service the server package installs is not wanted: stopped and kept from starting.
quiet_firebird_service() {
  if [ -x /etc/init.d/firebird3.0 ]; then
    "${sudo_cmd[@]}" /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
    "${sudo_cmd[@]}" update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
  fi
  if command -v systemctl >/dev/null 2>&1; then
    "${sudo_cmd[@]}" systemctl disable --now firebird3.0.service >/dev/null 2>&1 || true
  fi
}

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
else
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
quiet_firebird_service

# The forms are laid out for Arial: "Arial" must find the metric-compatible Liberation Sans.
alias_conf="$root/scripts/fontconfig/30-zaduruvadev-arial.conf"
installed_conf=/etc/fonts/conf.d/30-zaduruvadev-arial.conf
if ! cmp -s "$alias_conf" "$installed_conf"; then
  "${sudo_cmd[@]}" install -m 0644 "$alias_conf" "$installed_conf"
fi
arial=$(fc-match -f '%{family}' Arial)
case "$arial" in
  *"Liberation Sans"*) ;;
  *) echo "install-deps: \"Arial\" resolves to \"$arial\", not Liberation Sans" >&2; exit 1 ;;
esac
