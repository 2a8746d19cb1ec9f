#!/usr/bin/env bash
# No folder may include a header of a folder that includes it back: the house
# is built in layers. Prints each pair that does and fails; run by ctest.
# Usage: scripts/check-folders.sh SOURCE_DIR
set -u
cd "${1:-.}" || exit 2
folders="flow rules display state files machine backends replay app art tools fuzz bench tests"
edges=$(for from in $folders; do
    [ -d "$from" ] || continue
    grep -rhoE '^#include "[a-z_]+/' "$from" | sed -E 's/#include "//; s#/##' | sort -u |
        while read -r to; do [ "$to" != "$from" ] && echo "$from $to"; done
done)
status=0
while read -r from to; do
    [ -n "$from" ] || continue
    if grep -qx "$to $from" <<<"$edges" && [[ "$from" < "$to" ]]; then
        echo "$from/ and $to/ include each other's headers"
        status=1
    fi
done <<<"$edges"
exit $status
