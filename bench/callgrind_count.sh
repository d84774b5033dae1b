#!/bin/sh
# Host instructions per unit of emulated work, counted by callgrind over fixed work: the benchmark runs
# twice with TALO_BENCH_ITERATIONS set to SHORT and to LONG iterations, and the difference of the two
# instruction totals is divided by the difference of the work counter the benchmark reports, so that
# start-up and set-up cancel.
#
#   bench/callgrind_count.sh BENCH_PROGRAM COUNTER [SHORT LONG] [benchmark filter]
#   e.g. bench/callgrind_count.sh build/bench/bench/talo_bench_m68k instructions 20 60
set -eu
program=$1
counter=$2
short=${3:-10}
long=${4:-30}
filter=${5:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in "$short" "$long"; do
    TALO_BENCH_ITERATIONS=$n valgrind --tool=callgrind --callgrind-out-file="$work/cg.$n" \
        "$program" --benchmark_filter="$filter" --benchmark_format=json --benchmark_out="$work/out.$n" \
        >/dev/null 2>"$work/log.$n"
done
python3 - "$work" "$counter" "$short" "$long" <<'PY'
import json, sys
work, counter, short, long = sys.argv[1:]
def totals(n):
    for line in open(f"{work}/cg.{n}"):
        if line.startswith("summary:") or line.startswith("totals:"):
            host = int(line.split()[1])
    runs = json.load(open(f"{work}/out.{n}"))["benchmarks"]
    return host, sum(r[counter] for r in runs)
h0, w0 = totals(short)
h1, w1 = totals(long)
print(f"host instructions: {h0} ({short} iterations), {h1} ({long} iterations)")
print(f"{counter}: {w0:.0f}, {w1:.0f}")
print(f"host instructions per {counter[:-1] if counter.endswith('s') else counter}: {(h1 - h0) / (w1 - w0):.2f}")
PY
