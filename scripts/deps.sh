#!/usr/bin/env bash
# Makes sure the Debian packages the build, the game and the tests need are present.
# As root the missing ones are installed; otherwise the exact apt-get line is printed.
set -eu
packages=(
    build-essential cmake pkg-config clang-format
    # The fuzz targets: clang with libFuzzer and its sanitizer run-times.
    clang libclang-rt-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libx11-dev fluid-soundfont-gm fonts-dejavu-core
    libfluidsynth-dev
    # kv_music_render and the music's loudness tests measure by EBU R128.
    libebur128-dev
    # kv_replay --video encodes with FFmpeg's libraries (the package's run-time libraries follow).
    libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
    # Test only: ffprobe reads the videos' streams back.
    ffmpeg
    libcairo2-dev
    libfltk1.3-dev fonts-ipafont-gothic
    # The screenshot key writes PNG files.
    libpng-dev
    # The error boxes of the game draw with the X core fonts (Japanese included).
    xvfb xdotool x11-utils xfonts-base imagemagick
    # The install test validates the installed desktop entries and AppStream metadata.
    desktop-file-utils appstream
)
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
