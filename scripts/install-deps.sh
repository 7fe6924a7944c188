#!/bin/sh
# Installs the Debian packages that the build and the tests need (run as root).
set -e
packages="cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev libwim-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
fi
