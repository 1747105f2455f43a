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
    # Without a database the program still starts and says so in its status bar.
    "$initdb" --default || echo "warning: the default database could not be prepared" >&2
}

# ---------------------------------------------------------------------------
# A Firebird server on 127.0.0.1 for the test run: the shared-database test needs one.
# CI has no services running, so the test script starts the server itself and stops it
# afterwards (stop_test_firebird_server, also when the tests fail). The test finds it
# through PELICOR_TEST_FB_HOST, PELICOR_TEST_FB_DIR and PELICOR_TEST_FB_PASSWORD_FILE; the
# password stays in a file readable by the tester only and is never printed.
FB_CONF=/etc/firebird/3.0/firebird.conf
FB_PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password
FB_PORT=3050   # the port of the server configuration
FB_PIDFILE=/run/pelicor-test-firebird.pid
FB_STARTED_HERE=""
FB_TEST_DIR=""
FB_SECRET_DIR=""

fb_port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$FB_PORT") 2>/dev/null
}

# The SYSDBA password of the server: the one the package recorded, or a new one set here.
fb_sysdba_password() {
    local password=""
    if as_root test -r "$FB_PASSWORD_FILE"; then
        password="$(as_root sed -n 's/^ISC_PASSWORD=//p' "$FB_PASSWORD_FILE" | tr -d '"' | head -n 1)"
    fi
    if [ -z "$password" ]; then
        password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)"
        # Set it in the security database through the embedded engine, as the server's user.
        printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" |
            as_root runuser -u firebird -- env FIREBIRD_LOCK=/run/firebird3.0 isql-fb -q -user SYSDBA \
                /var/lib/firebird/3.0/system/security3.fdb >/dev/null || return 1
        printf 'ISC_USER=sysdba\nISC_PASSWORD=%s\n' "$password" | as_root tee "$FB_PASSWORD_FILE" >/dev/null
        as_root chmod 600 "$FB_PASSWORD_FILE"
    fi
    printf '%s' "$password"
}

# Without the server the shared-database test is skipped on a developer's machine; CI sets
# PELICOR_REQUIRE_FB_SERVER=1 and then a server that cannot be started fails the run.
fb_server_unavailable() {
    echo "$1: the shared-database test will be skipped"
    if [ "${PELICOR_REQUIRE_FB_SERVER:-0}" = 1 ]; then
        echo "PELICOR_REQUIRE_FB_SERVER is set: failing" >&2
        return 1
    fi
    return 0
}

start_test_firebird_server() {
    if [ ! -x /usr/sbin/firebird ]; then
        fb_server_unavailable "Firebird server not installed"
        return
    fi
    as_root install -d -o firebird -g firebird -m 0770 /run/firebird3.0
    # Loopback only, whatever the configuration said before.
    if ! grep -q '^RemoteBindAddress = 127.0.0.1$' "$FB_CONF"; then
        as_root sed -i -e '/^[[:space:]]*RemoteBindAddress[[:space:]]*=/d' "$FB_CONF"
        echo 'RemoteBindAddress = 127.0.0.1' | as_root tee -a "$FB_CONF" >/dev/null
    fi
    local password
    if ! password="$(fb_sysdba_password)" || [ -z "$password" ]; then
        fb_server_unavailable "No SYSDBA password for the Firebird server"
        return
    fi
    if ! fb_port_open; then
        as_root env FIREBIRD_LOCK=/run/firebird3.0 start-stop-daemon --start --background --make-pidfile \
            --pidfile "$FB_PIDFILE" --chuid firebird:firebird --exec /usr/sbin/firebird || true
        FB_STARTED_HERE=1
        local tries=0
        until fb_port_open; do
            tries=$((tries + 1))
            if [ "$tries" -gt 150 ]; then
                stop_test_firebird_server
                fb_server_unavailable "The Firebird server did not start"
                return
            fi
            sleep 0.2
        done
        echo "Firebird server started on 127.0.0.1:$FB_PORT"
    fi
    FB_TEST_DIR="$(as_root mktemp -d /var/lib/firebird/3.0/data/pelicor-test.XXXXXX)"
    as_root chown firebird:firebird "$FB_TEST_DIR"
    as_root chmod 0770 "$FB_TEST_DIR"
    FB_SECRET_DIR="$(mktemp -d)"
    chmod 0700 "$FB_SECRET_DIR"
    (umask 077 && printf '%s' "$password" > "$FB_SECRET_DIR/password")
    export PELICOR_TEST_FB_HOST="127.0.0.1/$FB_PORT"
    export PELICOR_TEST_FB_DIR="$FB_TEST_DIR"
    export PELICOR_TEST_FB_PASSWORD_FILE="$FB_SECRET_DIR/password"
}

stop_test_firebird_server() {
    if [ -n "$FB_STARTED_HERE" ]; then
        as_root start-stop-daemon --stop --quiet --retry TERM/10/KILL/5 --pidfile "$FB_PIDFILE" --remove-pidfile || true
        FB_STARTED_HERE=""
        echo "Firebird server stopped"
    fi
    if [ -n "$FB_TEST_DIR" ]; then
        as_root rm -rf "$FB_TEST_DIR"
        FB_TEST_DIR=""
    fi
    if [ -n "$FB_SECRET_DIR" ]; then
        rm -rf "$FB_SECRET_DIR"
        FB_SECRET_DIR=""
    fi
    unset PELICOR_TEST_FB_HOST PELICOR_TEST_FB_DIR PELICOR_TEST_FB_PASSWORD_FILE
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
