#!/bin/sh
# Runs a Windows program under Wine with the build's private prefix.
# WINEPREFIX comes from the test's environment (set per test by CMake).
: "${WINEPREFIX:?WINEPREFIX must name the build folder's private prefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
exec "$WINE" "$@"
