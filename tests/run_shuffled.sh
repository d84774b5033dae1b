#!/bin/sh
# Runs a test executable whole, its cases in a shuffled order, so that a case that leans on what an
# earlier one left behind fails. The seed (1-99999) is TALO_SHUFFLE_SEED, or else one taken from the
# clock; it is printed, so that TALO_SHUFFLE_SEED=N repeats the order.
#   tests/run_shuffled.sh TEST_EXECUTABLE [ARGUMENTS]...
set -eu
seed=${TALO_SHUFFLE_SEED:-$(($(date +%s) % 99999 + 1))}
echo "gtest shuffle seed $seed (TALO_SHUFFLE_SEED=$seed repeats it)"
exec "$@" --gtest_shuffle --gtest_random_seed="$seed"
