#!/bin/sh
# Installs the Debian packages that the build and the tests need (run as root).
set -e
packages="cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev libwim-dev libfreetype-dev libfontconfig-dev libasound2-dev fonts-ipafont-gothic fonts-dejavu-core qt6-base-dev libqt6printsupport6 xvfb x11-apps poppler-utils"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
fi
# A locale with a decimal comma, so the tests can show that numbers are read
# and written in the C locale whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" = 0 ]; then
    dpkg -s locales >/dev/null 2>&1 || { apt-get update -q; DEBIAN_FRONTEND=noninteractive apt-get install -y -q locales; }
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
fi
