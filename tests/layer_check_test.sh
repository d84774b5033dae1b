#!/bin/sh
# The layer check over a small tree of its own: a clean tree passes; an include of a higher folder, an
# include of a peer, a link to a higher library and a folder without a place each fail, named by file,
# line and what they use, while the uses that stand in the layers (lower folders, the platform layer over
# the host, tests) pass beside them.
#   tests/layer_check_test.sh LAYER_CHECK
set -eu
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/common" "$tree/genesis" "$tree/sms" "$tree/media" "$tree/host/platform" "$tree/tests/sms"
printf 'add_subdirectory(common)\nadd_subdirectory(sms)\n' >"$tree/CMakeLists.txt"
printf '#include "common/a.h"\n  #  include "local.h"\n' >"$tree/sms/sms_ok.cpp"
printf '#include "host/app.h"\n#include "media/rom_load.h"\n' >"$tree/host/platform/window.cpp"
printf '#include "sms/sms_machine.h"\n' >"$tree/tests/sms/up_test.cpp"
printf 'add_library(talo_sms STATIC x.cpp)\ntarget_link_libraries(talo_sms PUBLIC talo_common\n  Qt::Gui)\n' \
    >"$tree/sms/CMakeLists.txt"

fail=0
expect() { # expect STATUS TEXT: the check's status, and a line of its output (empty: none)
    status=0
    output=$("$check" "$tree" 2>&1) || status=$?
    if [ "$status" -ne "$1" ] || { [ -n "$2" ] && ! printf '%s\n' "$output" | grep -qxF "$2"; } ||
        { [ -z "$2" ] && [ -n "$output" ]; }; then
        echo "expected status $1 and '$2', got status $status:"
        printf '%s\n' "$output"
        fail=1
    fi
}

expect 0 ""
printf '#include "common/a.h"\n\n#include "media/zip_reader.h"\n' >"$tree/sms/gg_border.cpp"
expect 1 'sms/gg_border.cpp:3: #include "media/zip_reader.h" reaches the higher folder media'
rm "$tree/sms/gg_border.cpp"
printf '  #  include "genesis/vdp.h"\n' >"$tree/sms/sms_frame.h"
expect 1 'sms/sms_frame.h:1: #include "genesis/vdp.h" reaches its peer genesis'
rm "$tree/sms/sms_frame.h"
printf '#include "host/platform/platform.h"\n' >"$tree/host/app.cpp"
expect 1 'host/app.cpp:1: #include "host/platform/platform.h" reaches the higher folder host/platform'
rm "$tree/host/app.cpp"
printf 'target_link_libraries(talo_sms PUBLIC\n  talo_common talo_media)\n' >>"$tree/sms/CMakeLists.txt"
expect 1 'sms/CMakeLists.txt:4: talo_sms links talo_media reaches the higher folder media'
printf 'add_library(talo_sms STATIC x.cpp)\n' >"$tree/sms/CMakeLists.txt"
printf 'add_subdirectory(extras)\n' >>"$tree/CMakeLists.txt"
expect 1 'CMakeLists.txt adds extras, which has no place in the layers'
exit $fail
