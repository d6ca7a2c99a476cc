#!/usr/bin/env bash
# Builds the browser's folder BUILD/web: the game's and the replay check's modules (emscripten, in
# BUILD/wasm), the page and its scripts (src/web/), and the data packed from the native build's
# program folder BUILD/bin (which must hold the generated image/, mid/, wav/). Every file but
# index.html and sw.js is then named by its content (src/web/hash_names.js).
# Usage: scripts/web_build.sh BUILD [JOBS]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
jobs="${2:-2}"
# Debian's emscripten finds its node modules only here.
export NODE_PATH=/usr/share/nodejs
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S "$source_dir" -B "$build/wasm" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build/wasm" -j"$jobs" --target kv_web kv_check
for f in image/title.bmp mid wav; do
    test -e "$build/bin/$f" || { echo "$build/bin has no $f: build the assets first" >&2; exit 1; }
done
next="$build/web.new"
rm -rf "$next"
mkdir -p "$next/page"
cp "$build/wasm/out/kv.js" "$build/wasm/out/kv.wasm" "$build/wasm/out/kv_check.js" \
    "$build/wasm/out/kv_check.wasm" "$next/"
cp "$source_dir/src/web/index.html" "$source_dir/src/web/manifest.webmanifest" "$next/"
cp "$source_dir"/src/web/page/* "$next/page/"
# The packed data (kept in BUILD/web-data) is made again only when the assets or the packer have
# changed since.
data="$build/web-data"
if ! { [ -f "$data/kv-data.json" ] && [ "$data/kv-data.json" -nt "$build/bin/.assets-stamp" ] &&
    [ "$data/kv-data.json" -nt "$source_dir/src/web/pack_data.js" ]; }; then
    rm -rf "$data"
    node "$source_dir/src/web/pack_data.js" "$build/bin" "$data"
fi
cp "$data"/kv-data.* "$next/"
# The music, rendered ahead by the native build's web_music target, fetched a piece at a time.
if [ -f "$build/web-music/pieces.json" ]; then
    cp -r "$build/web-music" "$next/music"
else
    echo "$build/web-music has no music (cmake --build $build --target web_music): the page plays none" >&2
fi
# The icons of the installed page, drawn by the native build's kv_icon.
if [ -x "$build/tools/icon/kv_icon" ]; then
    mkdir -p "$next/icons"
    "$build/tools/icon/kv_icon" "$next/icons/kv-192.png" 192 "$next/icons/kv-512.png" 512
else
    echo "$build/tools/icon has no kv_icon (cmake --build $build --target kv_icon): the page installs without an icon" >&2
fi
# Every file named by its content, index.html naming them, and the service worker that keeps them.
node "$source_dir/src/web/hash_names.js" "$next"
rm -rf "$build/web"
mv "$next" "$build/web"
echo "the browser's folder: $build/web"
