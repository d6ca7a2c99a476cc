# Sourced by check_asan.sh and soak.sh: the sanitizer build's folder, its configuration and the
# run-time options every program of it runs with.
# Usage: source scripts/sanitizer_build.sh BUILD_FOLDER JOBS
asan_build=${1:-build-asan}
asan_jobs=${2:-2}
repo=$(pwd)

# Halt on the first report of either sanitizer (or a failed library check), with a stack; the
# leak check at exit skips only the known leaks of system libraries in the suppression file.
export ASAN_OPTIONS=halt_on_error=1:handle_abort=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$repo/scripts/lsan.supp:print_suppressions=0

# -O1 keeps the sanitized programs quick to build and run; -ffp-contract=off and the absence of
# -ffast-math come from the project's own flags, so game results are those of every other build.
configure_sanitizer_build() {
    cmake -S "$repo" -B "$asan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKV_SANITIZE=ON >/dev/null
}

build_sanitized() {
    cmake --build "$asan_build" -j"$asan_jobs" --target "$@"
}
