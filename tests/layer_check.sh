#!/bin/sh
# The layering of the source folders, listed below lowest first. A folder includes headers of its own and
# of folders on earlier lines, and its libraries link only theirs; folders on one line are peers and use
# none of each other. tests/ and bench/ stand outside and may use everything. Every breach is printed with
# its file, line and include (or library) and fails the check, as does a folder that the top
# CMakeLists.txt adds without a place in the list. With --graph it prints the arrows that the includes
# and links draw between folders instead.
#   tests/layer_check.sh SOURCE_DIR [--graph]
set -eu
src=$1
mode=${2:-check}

# Lowest first. host/platform, the desktop layer, stands above the host shell it serves; assets holds the
# generator of the stored archive, a program of its own that uses no folder.
layers='
assets
common
cpu68k z80 sound archive
genesis sms video
segacd
media
host
host/platform
'

folders=$(echo "$layers" | tr ' ' '\n' | grep .)
{
    # Folders the build adds: each needs its place.
    sed -n 's/^add_subdirectory(\([a-z0-9_]*\))$/DIR \1/p' "$src/CMakeLists.txt"
    for folder in $folders; do
        for file in "$src/$folder"/*.cpp "$src/$folder"/*.h; do
            [ -f "$file" ] || continue
            grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed "s|^$src/||;s|^|INC |"
        done
        # A target_link_libraries call of the folder's CMakeLists.txt, joined onto one line.
        [ -f "$src/$folder/CMakeLists.txt" ] && awk -v file="$folder/CMakeLists.txt" '
            /target_link_libraries\(/ { call = ""; at = FNR; open = 1 }
            open { call = call " " $0 }
            open && /\)/ { sub(/.*target_link_libraries\(/, "", call); sub(/\).*/, "", call)
                           print "LINK " file ":" at ": " call; open = 0 }' "$src/$folder/CMakeLists.txt"
    done
} | awk -v layers="$layers" -v mode="$mode" '
    BEGIN {
        n = split(layers, lines, "\n"); rank = 0
        for (i = 1; i <= n; i++) {
            if (lines[i] == "") continue
            rank++; m = split(lines[i], names, " ")
            for (j = 1; j <= m; j++) { level[names[j]] = rank; order[++count] = names[j] }
        }
        level["tests"] = level["bench"] = -1
    }
    # The folder of a path: its first component, host/platform counted on its own.
    function folder_of(path) {
        if (path ~ /^host\/platform\//) return "host/platform"
        sub(/\/.*/, "", path); return path
    }
    # The folder of a library: talo_<folder>; the platform layer and the program are host/platform.
    function library_folder(name) {
        if (name == "talo" || name == "talo_platform") return "host/platform"
        sub(/^talo_/, "", name); return (name in level) ? name : ""
    }
    function use(from, to, where, what) {
        if (from == to) return
        if (mode == "--graph") { arrow[from, to] = 1; return }
        if (!(to in level) || level[to] < 0) why = "a folder outside the layers"
        else if (level[to] == level[from]) why = "its peer " to
        else if (level[to] > level[from]) why = "the higher folder " to
        else return
        print where ": " what " reaches " why; bad = 1
    }
    $1 == "DIR" {
        if (!($2 in level)) { print "CMakeLists.txt adds " $2 ", which has no place in the layers"; bad = 1 }
        next
    }
    $1 == "INC" {
        where = substr($0, 5); match(where, /^[^:]*:[0-9]+/); where = substr(where, 1, RLENGTH)
        file = where; sub(/:[0-9]+$/, "", file)
        path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
        if (path !~ /\//) next
        use(folder_of(file), folder_of(path), where, "#include \"" path "\"")
        next
    }
    $1 == "LINK" {
        where = $2; sub(/:$/, "", where)
        from = library_folder($3)
        if (from == "") next
        for (i = 4; i <= NF; i++) {
            to = ($i ~ /^talo/) ? library_folder($i) : ""
            if (to != "") use(from, to, where, $3 " links " $i)
        }
    }
    END {
        if (mode == "--graph") for (i = 1; i <= count; i++) {
            line = ""
            for (j = 1; j <= count; j++) if ((order[i], order[j]) in arrow) line = line ", " order[j]
            if (line != "") print order[i] " -> " substr(line, 3)
        }
        exit bad
    }'
