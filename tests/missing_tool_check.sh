#!/bin/sh
# A tool that the build or the tests run, when missing, stops the configure with a message that names it,
# so that no test is left out or skipped for it. Each tool in turn is hidden: the configure sees only the
# others (the system's program folders are ignored) and must stop, naming it.
#   tests/missing_tool_check.sh SOURCE_DIR CXX_COMPILER MAKE_PROGRAM TOOL...
set -u
source=$1 compiler=$2 make=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for missing in "$@"; do
    rm -rf "${work:?}/bin" "${work:?}/build"
    mkdir "$work/bin"
    for tool in "$@"; do
        [ "$tool" = "$missing" ] || ln -s "$(command -v "$tool")" "$work/bin/$tool"
    done
    if cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_MAKE_PROGRAM="$make" \
        -DCMAKE_IGNORE_PATH="/usr/local/bin;/usr/bin;/bin;/usr/sbin;/sbin" -DCMAKE_PROGRAM_PATH="$work/bin" \
        -DTALO_BENCH=OFF >"$work/log" 2>&1; then
        echo "the configure went on without $missing"
        status=1
    elif ! grep -q "$missing is missing" "$work/log"; then
        echo "the configure stopped without naming $missing:"
        cat "$work/log"
        status=1
    else
        echo "without $missing the configure stops: $(grep -m1 "is missing" "$work/log" | sed 's/^ *//')"
    fi
done
exit $status
