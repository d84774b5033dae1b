#!/bin/sh
# Fails when a symbol is defined (not weak) in more than one object of the libraries given: a record or
# function defined twice links only by the order of the libraries, and one of the copies is dead.
#   tests/one_definition_check.sh NM LIBRARY...
set -eu
nm=$1
shift
"$nm" -A --defined-only --extern-only "$@" | awk '
  NF == 3 && $2 ~ /^[BDGRST]$/ && $3 !~ /^__odr_asan/ {
    split($1, where, ":")
    count[$3]++
    places[$3] = places[$3] " " where[1] "(" where[2] ")"
  }
  END {
    for (s in count) if (count[s] > 1) { print s " is defined in" places[s]; bad = 1 }
    exit bad
  }'
