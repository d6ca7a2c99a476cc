#!/usr/bin/env bash
# The soak in the sanitizer build: a million random headless frames over the generated assets,
# with the memory printed every 100,000 frames.
# Usage: scripts/soak.sh [BUILD_FOLDER] ASSET_FOLDER [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer_build.sh "${1:-build-asan}" 2
assets=$(cd "${2:-build/bin}" && pwd)
configure_sanitizer_build
build_sanitized kv_soak
time "$asan_build/tests/kv_soak" "$assets" "${3:-1000000}"
