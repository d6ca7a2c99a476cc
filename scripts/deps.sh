#!/usr/bin/env bash
# Makes sure the Debian packages are present: those a player needs to build and run the game
# (`make run`), and with `all` also those only the tests, benchmarks, fuzzing and packaging checks
# need (`make test`). `board` takes the score board's packages only (`make board`); `all` has them
# too. As root the missing ones are installed; otherwise the exact apt-get line is printed.
# `web` takes the browser build's (`make web`); `all` has them too.
# `--list player|test|board|web` prints one list, a package a line.
# Usage: scripts/deps.sh [player|board|web|all] | --list player|test|board|web
set -eu

# What building and playing the game needs: kv, kv_nt, kv_cfg, kv_replay, the asset generator
# and the generated pictures, music and sounds.
player_packages=(
    build-essential
    cmake
    pkg-config
    # The window, the sound effects and the progress text.
    libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libx11-dev
    # The music: one FluidSynth synthesizer and the General MIDI soundfont.
    libfluidsynth-dev fluid-soundfont-gm
    # The music cache keeps each piece, rendered once, as Ogg Vorbis.
    libvorbis-dev
    # kv_cfg, the settings dialog, with its Japanese captions.
    libfltk1.3-dev fonts-ipafont-gothic
    # The progress text of the start-up.
    fonts-dejavu-core
    # The error boxes of the game draw with the X server's core fonts (Japanese included).
    xfonts-base
    # kv_assetgen paints the pictures and the icon with Cairo.
    libcairo2-dev
    # kv_replay --video encodes with FFmpeg's libraries (the package's run-time libraries follow).
    libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
    # The screenshot key writes PNG files.
    libpng-dev
)

# What only the checks need: never pulled in by `make run`.
test_packages=(
    clang-format
    # The unit tests and the benchmarks.
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # The fuzz targets: clang with libFuzzer and its sanitizer run-times.
    clang libclang-rt-dev
    # kv_music_render and the music's loudness tests measure by EBU R128.
    libebur128-dev
    # The real programs under Xvfb, driven by xdotool, their screens read with ImageMagick.
    xvfb xdotool x11-utils imagemagick
    # ffprobe reads the videos of kv_replay back.
    ffmpeg
    # The install test validates the installed desktop entries and AppStream metadata.
    desktop-file-utils appstream
    # The package test runs Debian's package checker.
    lintian
)

# The score board, kv_board: never pulled in by `make run`.
board_packages=(
    # Its HTTP server (Boost.Beast), its JSON, its two databases, the stored replays' compression
    # and their SHA-256 (zlib, for the web build's files, comes with the player's libpng-dev).
    libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libzstd-dev libssl-dev
    # kv_replay --submit and the board's tests talk to it with cpp-httplib's client.
    libcpp-httplib-dev
    # Players' names: Unicode's classes of characters and its normal form (NFC).
    libicu-dev
    # Its tests: a PostgreSQL server of their own, and the pages in a real browser.
    postgresql chromium
)

# The browser's build (`make web`) and its tests: emscripten and node build and run the modules,
# Chromium shows the page, Python serves it on the loopback and drives Chromium through the
# DevTools protocol with its standard library (the player's packages bring Python already).
web_packages=(
    emscripten nodejs chromium python3
)

set_of="${1:-all}"
if [ "$set_of" = --list ]; then
    case "${2:-}" in
        player) printf '%s\n' "${player_packages[@]}" ;;
        test) printf '%s\n' "${test_packages[@]}" ;;
        board) printf '%s\n' "${board_packages[@]}" ;;
        web) printf '%s\n' "${web_packages[@]}" ;;
        *) echo "usage: $0 --list player|test|board|web" >&2 && exit 2 ;;
    esac
    exit 0
fi
case "$set_of" in
    player) packages=("${player_packages[@]}") ;;
    board) packages=("${player_packages[@]}" "${board_packages[@]}") ;;
    web) packages=("${player_packages[@]}" "${web_packages[@]}") ;;
    all) packages=("${player_packages[@]}" "${test_packages[@]}" "${board_packages[@]}"
        "${web_packages[@]}") ;;
    *) echo "usage: $0 [player|board|web|all] | --list player|test|board|web" >&2 && exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q || true
apt-get install -y -q "${missing[@]}"
