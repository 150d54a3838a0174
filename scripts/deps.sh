#!/bin/sh
# Installs the Debian packages that the build, the program and the tests need (only the missing ones).
set -e
PKGS="cmake ninja-build g++ pkg-config
qt6-base-dev qt6-svg-dev libqt6svg6
libcurl4-openssl-dev libssl-dev libcanberra-dev libxcb1-dev libcpp-httplib-dev
libgtest-dev libgmock-dev libbenchmark-dev
dbus xvfb xauth openbox xdotool sound-theme-freedesktop qt6-translations-l10n python3
clang llvm libclang-rt-14-dev
desktop-file-utils appstream dpkg-dev file lintian
python3-gammu modemmanager-dev util-linux"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
