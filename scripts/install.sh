#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Safe to run again: packages already
# present are left alone, and the package lists are refreshed at most once per run.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git ccache clang-format python3
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # desktop shell
    qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-multimedia-dev libxkbcommon-dev
    # gamepads (only the joystick and game-controller parts of SDL are used)
    libsdl2-dev
    # rendering: GL loading, EGL surfaceless offscreen on Mesa (llvmpipe)
    libepoxy-dev libegl-dev libgles-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev
    # text, images, music, compressed assets
    libstb-dev fonts-dejavu-core libmpg123-dev lame libbrotli-dev
    # window and sound tests
    xvfb xauth xdotool x11-utils x11-apps pulseaudio pulseaudio-utils sox
    # full-screen window tests need a window manager that does full screen
    openbox
    # the Linux package: validating its desktop files, building the .deb and checking it (lintian)
    desktop-file-utils appstream dpkg-dev lintian file
    # the browser page: emscripten, and chromium with Node for its tests
    emscripten chromium nodejs
    # the scores server: its HTTP library, SQLite and PostgreSQL (the client library, and the server its tests start
    # as a private cluster), and the load generator its figures are measured with
    libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql-15 wrk
)
# Node from other sources brings its own npm; Debian's comes as a package of its own.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(npm)
fi

# The browser tests' npm packages (playwright-core, which drives the installed chromium, and axe-core, which checks
# the page's accessibility), as the committed lock file pins them.
install_npm_packages() {
    local dir
    dir="$(dirname "$0")/../tests/web"
    if [ ! -d "$dir/node_modules/playwright-core" ] || [ ! -d "$dir/node_modules/axe-core" ] ||
        [ "$dir/package-lock.json" -nt "$dir/node_modules" ]; then
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

missing=()
for pkg in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    install_npm_packages
    echo "install: every package is present"
    exit 0
fi

echo "install: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        echo "install: cannot install as a normal user without sudo; as root run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "install: apt-get could not install: ${missing[*]}" >&2
    exit 1
fi
install_npm_packages
echo "install: done"
