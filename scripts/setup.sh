# Shared by ./play, ./test, ./web and ./scores: installs the Debian packages that are
# missing, then configures and builds the given build directory.
# Usage: . scripts/setup.sh; kaplix_setup BUILD_DIR CMAKE_ARGS...

# The scores server: HTTP, its two databases and the digest of a recording.
# It is built with the game, so every native build needs them.
KAPLIX_SERVER_PACKAGES="libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev"
KAPLIX_PACKAGES="cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libxext-dev libpng-dev
    nlohmann-json3-dev $KAPLIX_SERVER_PACKAGES"
# Xvfb: a real X server for the window tests that take the window away, and
# for measuring the window; lintian for the package.
KAPLIX_TEST_PACKAGES="libgtest-dev libbenchmark-dev desktop-file-utils appstream mandoc dpkg-dev file
    xvfb xdotool lintian binutils gzip postgresql"
KAPLIX_FUZZ_PACKAGES="clang libclang-rt-dev"
# The browser build and its tests; Debian's emscripten optimises its output
# with Debian's acorn, and the page is served by Debian's Python.
KAPLIX_WEB_PACKAGES="emscripten node-acorn python3"
KAPLIX_BROWSER_TEST_PACKAGES="chromium"

kaplix_missing_packages() {
    local missing="" package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    echo "$missing"
}

kaplix_install() {
    local missing
    missing=$(kaplix_missing_packages "$@")
    [ -z "$missing" ] && return 0
    echo "kaplix: installing the missing packages:$missing"
    # Another installation holding dpkg's lock is waited for, not failed on.
    local apt="apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends$missing"
    if [ "$(id -u)" -eq 0 ]; then
        (apt-get update -qq && DEBIAN_FRONTEND=noninteractive $apt) || return 1
    elif command -v sudo >/dev/null 2>&1; then
        (sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive $apt) || return 1
    else
        echo "kaplix: please install them first, as root:" >&2
        echo "    apt-get update && $apt" >&2
        return 1
    fi
}

kaplix_setup() {
    local build_dir=$1
    shift
    # Configured again whenever the flags differ from the last configure, so
    # a changed script always reaches an existing build directory.
    local flags="$*"
    if [ ! -f "$build_dir/CMakeCache.txt" ] || [ "$(cat "$build_dir/.kaplix-flags" 2>/dev/null)" != "$flags" ]; then
        cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null || return 1
        printf '%s' "$flags" >"$build_dir/.kaplix-flags"
    fi
    cmake --build "$build_dir" || return 1
}

# npm comes with some builds of Node.js and as its own package with Debian's.
kaplix_install_npm() {
    command -v npm >/dev/null 2>&1 || kaplix_install npm
}
