# Shared helpers of scripts/run and scripts/test. Sourced, not executed.
set -euo pipefail

PELICOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PELICOR_BUILD="${PELICOR_BUILD:-$PELICOR_ROOT/build}"

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Reads a package list file: one name per line, '#' starts a comment.
read_package_list() {
    sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^[[:space:]]*$/d' "$1"
}

# Installs the packages of the given list files that are not installed yet.
install_packages() {
    local missing=() pkg
    for list in "$@"; do
        while read -r pkg; do
            if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
                missing+=("$pkg")
            fi
        done < <(read_package_list "$list")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Configures and builds the project in $PELICOR_BUILD.
build_project() {
    local jobs="${PELICOR_JOBS:-2}"
    cmake -S "$PELICOR_ROOT" -B "$PELICOR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${PELICOR_BUILD_TYPE:-RelWithDebInfo}" "$@"
    cmake --build "$PELICOR_BUILD" -j "$jobs"
}

# Creates the embedded database in the user's data folder and records its path as
# DBPath when no database is configured yet.
prepare_default_database() {
    local initdb="$PELICOR_BUILD/tools/pelicor-initdb"
    [ -x "$initdb" ] || return 0
    "$initdb" --default
}

# Runs the whole test suite.
run_tests() {
    export QT_QPA_PLATFORM=offscreen
    (cd "$PELICOR_BUILD" && ctest --output-on-failure -j "${PELICOR_JOBS:-2}" --timeout 600)
}

# Builds the archive frame decoder's fuzz target with clang and libFuzzer and runs it for
# a bounded time (PELICOR_FUZZ_SECONDS, 20 s by default) from the seeds in fuzz/seeds.
# A crash or a failed check stops the script with the input that caused it.
run_fuzz() {
    local dir="$PELICOR_BUILD/fuzz"
    local seconds="${PELICOR_FUZZ_SECONDS:-20}"
    cmake -S "$PELICOR_ROOT/fuzz" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$dir" -j "${PELICOR_JOBS:-2}"
    mkdir -p "$dir/corpus" "$dir/crashes"
    echo "Fuzzing the frame decoder for ${seconds} s"
    "$dir/fuzz_frame_decoder" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=256 \
        -artifact_prefix="$dir/crashes/" -print_final_stats=0 "$dir/corpus" "$PELICOR_ROOT/fuzz/seeds" 2>"$dir/fuzz.log" \
        || { tail -n 40 "$dir/fuzz.log"; return 1; }
    tail -n 1 "$dir/fuzz.log"
}
