#!/bin/sh
# The strip CPack runs on the Debian packages' programs and libraries
# (scripts/package.sh names it as CMAKE_STRIP): as Debian's own packages are
# stripped, the compiler's .comment and the .note section go with the
# symbols, and a shared library keeps only the symbols it needs.
for file in "$@"; do
    case "$file" in
        *.so | *.so.*) unneeded=--strip-unneeded ;;
        *) unneeded= ;;
    esac
    strip --remove-section=.comment --remove-section=.note $unneeded "$file" || exit
done
