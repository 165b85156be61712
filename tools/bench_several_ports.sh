#!/usr/bin/env bash
# Benchmark, run by hand: downloading a 100-row program to one paced kelvanta-sim, then to
# four at once, and the ratio of the two times. Usage: tools/bench_several_ports.sh [BUILD]
set -euo pipefail
BUILD=${1:-build}
SIM=$BUILD/src/sim/kelvanta-sim
CLI=$BUILD/src/cli/kelvanta-cli
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

# 100 rows: 99 waits and the end.
{ for i in $(seq 1 99); do printf 'WT%X\r' "$((i + 10))"; done; printf 'EN\r\r\n'; } > "$WORK/hundred.prg"

ports=()
for i in 1 2 3 4; do
    mkfifo "$WORK/in$i"
    sleep 100000 > "$WORK/in$i" &
    "$SIM" --eeprom "$WORK/eeprom$i.txt" < "$WORK/in$i" > "$WORK/out$i" &
    for _ in $(seq 50); do [[ -s $WORK/out$i ]] && break; sleep 0.1; done
    ports+=("$(head -1 "$WORK/out$i")")
done

time_of() { local s e; s=$(date +%s.%N); "$@" > /dev/null || echo "failed: $*" >&2; e=$(date +%s.%N); echo "$e - $s" | bc; }
one=$(time_of "$CLI" download --port "${ports[0]}" --location 3 "$WORK/hundred.prg")
four=$(time_of "$CLI" download --port "${ports[0]}" --port "${ports[1]}" --port "${ports[2]}" --port "${ports[3]}" \
       --location 3 "$WORK/hundred.prg")
echo "one controller:   $one s"
echo "four controllers: $four s"
echo "ratio:            $(echo "scale=3; $four / $one" | bc)"
