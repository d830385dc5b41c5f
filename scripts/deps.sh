# Sourced by the scripts: installs missing Debian packages when run as root.
# Usage: need_packages cmd:package ... (a command or a file path to test).
need_packages() {
    missing=""
    for pair in "$@"; do
        probe=${pair%%:*}
        pkg=${pair#*:}
        case "$probe" in
            /*) [ -e "$probe" ] || missing="$missing $pkg" ;;
            *) command -v "$probe" >/dev/null 2>&1 || missing="$missing $pkg" ;;
        esac
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        echo "missing packages:$missing (run as root, or install them with apt-get)" >&2
        return 1
    fi
    echo "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
