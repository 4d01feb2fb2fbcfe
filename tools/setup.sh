#!/usr/bin/env bash
# Installs what the build and the tests need; safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev libsodium-dev libbrotli-dev libarchive-dev
  nlohmann-json3-dev libasio-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick libx11-dev dbus dbus-x11 at-spi2-core
  weston sway wtype grim xsettingsd
  minisign openssl chromium chromium-driver
  clang-format desktop-file-utils shared-mime-info procps
  clang libclang-rt-14-dev
)

missing=()
for p in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo)
  else
    echo "These Debian packages are missing; install them as root and run again:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing Debian packages: ${missing[*]}"
  apt_options=(-y -q -o DPkg::Lock::Timeout=600)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" install --no-install-recommends "${missing[@]}"
fi

# Node.js and npm come from outside Debian here; Debian's own are older and conflict.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 or later with npm 10 or later is needed: install it from nodejs.org and run again." >&2
  exit 1
fi
node_major=$(node -p 'process.versions.node.split(".")[0]')
npm_major=$(npm --version | cut -d. -f1)
if [ "$node_major" -lt 20 ] || [ "$npm_major" -lt 10 ]; then
  echo "Node.js 20 or later with npm 10 or later is needed (found node $(node --version), npm $(npm --version))." >&2
  exit 1
fi

stamp=ui/node_modules/.installed-from-lock
if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
  (cd ui && npm ci --no-audit --no-fund)
  cp ui/package-lock.json "$stamp"
fi
