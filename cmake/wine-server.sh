#!/bin/sh
# Starts (start) or stops (stop) one Wine server for the tests' private prefix.
# A server that lingers and exits between two programs can drop a program
# that connects as it goes ("recvmsg: Connection reset by peer"), so the
# tests share one server that stays up until the last of them has run.
: "${WINEPREFIX:?WINEPREFIX must name the build folder's private prefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
SERVER=/usr/lib/wine/wineserver64
[ -x "$SERVER" ] || SERVER=$(command -v wineserver64 || command -v wineserver)
case "$1" in
start)
    # A server left lingering by an earlier run would still exit on its own.
    "$SERVER" -k >/dev/null 2>&1
    "$SERVER" -w >/dev/null 2>&1
    # The server starts in the prefix, which Wine makes on the first run.
    mkdir -p "$WINEPREFIX" || exit 1
    # No test's pipes in it: a server holding them would keep the test waiting.
    "$SERVER" -p </dev/null >/dev/null 2>&1 || { echo "cannot start $SERVER -p" >&2; exit 1; }
    # The programs the prefix's start leaves running live as long as the
    # server: they must not hold the test's output open either.
    "$(dirname "$0")/wine-run.sh" wineboot --init </dev/null >"$WINEPREFIX.boot.log" 2>&1 ||
        { cat "$WINEPREFIX.boot.log"; exit 1; }
    exit 0 ;;
stop)
    "$SERVER" -k >/dev/null 2>&1
    "$SERVER" -w >/dev/null 2>&1
    exit 0 ;;
*)
    echo "usage: wine-server.sh start|stop" >&2
    exit 2 ;;
esac
