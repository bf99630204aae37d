# Shared by scripts/run and scripts/test: the Debian packages the build needs, installed
# when missing.
set -euo pipefail

NORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

NORVANE_PACKAGES=(
    cmake ninja-build g++ pkg-config openssl ca-certificates
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qcoro-qt6-dev
    fontconfig fonts-dejavu-core fonts-wqy-microhei
    xvfb xauth dbus libxcb1-dev
    clang lld libclang-rt-14-dev llvm
    qtkeychain-qt6-dev gnome-keyring libsecret-1-0
    qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
    qt6-webengine-dev qt6-pdf-dev libnss3-dev
    qt6-connectivity-dev
    libqrencode-dev libcurl4-openssl-dev fonts-roboto-unhinted
    poppler-utils zbar-tools python3-aiosmtpd
    libzxing-dev qt6-multimedia-dev
)

norvane_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The build and test jobs: NORVANE_JOBS when set (a whole number from 1), else one per core.
norvane_jobs() {
    if [ -n "${NORVANE_JOBS:-}" ]; then
        case "$NORVANE_JOBS" in
            '' | *[!0-9]* | 0) echo "NORVANE_JOBS must be a whole number from 1" >&2; exit 2 ;;
        esac
        echo "$NORVANE_JOBS"
        return
    fi
    nproc 2>/dev/null || echo 4
}
