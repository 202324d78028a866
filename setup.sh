#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the checks need.
# Idempotent and non-interactive; run as root on Debian bookworm.
set -euo pipefail

packages=(
  g++ cmake make pkg-config git
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libxrender-dev libxcomposite-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The tests run under Xvfb; drawn text needs a sans-serif and a monospaced face.
  xvfb xauth fonts-dejavu-core sox
  # The Swedish pronunciation dictionary: the word list and the build-time
  # transcriber (never linked into or shipped with the instrument).
  wswedish espeak-ng
)

# npm fetches the English pronunciation source. A machine whose Node.js
# already ships npm (a package that conflicts with Debian's npm) keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The English pronunciation source, pinned, in a git-ignored folder of the repo.
npm_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/third_party/npm"
cmu_version=3.0.0
cmu_package="$npm_dir/node_modules/cmu-pronouncing-dictionary/package.json"
if ! grep -q "\"version\": \"$cmu_version\"" "$cmu_package" 2>/dev/null; then
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --no-save --loglevel=error \
    "cmu-pronouncing-dictionary@$cmu_version"
fi
