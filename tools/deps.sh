#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need; does nothing when
# all are present. Idempotent; no downloads other than Debian's packages.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ libfmt-dev zlib1g-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libpugixml-dev
)
fuzz_packages=(clang-19 libclang-rt-19-dev)
test_packages=(
  python3 python3-numpy python3-scipy python3-soundfile python3-mido jq locales sox
  abcmidi midicsv libxml2-utils
)
bench_packages=()

packages=("${build_packages[@]}" "${fuzz_packages[@]}" "${test_packages[@]}" ${bench_packages[@]+"${bench_packages[@]}"})

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "[deps] installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale test formats numbers under a French locale.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  echo "[deps] generating fr_FR.UTF-8"
  "${sudo_cmd[@]}" localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi
