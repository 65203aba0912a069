#!/usr/bin/env bash
# Verification benchmark, by hand: copies the run benchmark's stand-in table
# (BENCH_RUN_ROWS, created by bench/run_bench.sh when missing) with quenlor-run, then
# verifies it with quenlor-run --verify, once merged by its primary key and once as a
# table without a key (row hashes); prints rows per second of the run and of both
# verifications, and their peak memory.
# Usage (as root): bench/verify_bench.sh [ROWS]   (build in $QUENLOR_BUILD_DIR, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD_DIR:-$root/build}
rows=${1:-1000000}
# shellcheck source=../scripts/demo-data/lib.sh
source "$root/scripts/demo-data/lib.sh"
run=$(program quenlor-run) || exit 1
config=$(program quenlor-config) || exit 1
[[ -x /usr/bin/time ]] || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 1; }

eval "$(bash "$root/scripts/servers" start)"
now() { date +%s.%N; }
if [[ $(pg -tA -c "select count(*) from \"BENCH_RUN_ROWS\"" 2>/dev/null || echo 0) != "$rows" ]]; then
  echo "bench: BENCH_RUN_ROWS does not hold $rows rows: run bench/run_bench.sh $rows first" >&2
  exit 1
fi

work=$(mktemp -d /tmp/quenlor-verify-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
{
  job_head "$QUENLOR_MYSQL_DATABASE" QuoteFieldName=True UppercaseFieldName=False DropDestTable=True
  printf '[Config/Tables]\nBENCH_RUN_ROWS=bench_verify_rows\n'
} >"$work/job.txt"
"$config" pack "$work/job.txt" "$work/job.Tvcfg"

# Seconds and peak RSS (MiB) of one quenlor-run call; its output in $work/$1.out.
timed() {
  local name=$1 start
  shift
  start=$(now)
  /usr/bin/time -v -o "$work/$name.time" "$run" "$work/job.Tvcfg" --lang EN "$@" >"$work/$name.out" 2>&1 ||
    { cat "$work/$name.out"; exit 1; }
  seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  peak=$(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time") / 1024))
}
line() { printf '%-28s %6.1f s  %8d rows/s  (peak RSS %d MiB)\n' "$1" "$seconds" \
  "$(awk -v r="$rows" -v s="$seconds" 'BEGIN { printf "%d", r / s }')" "$peak"; }

echo "bench: quenlor-run"
timed run
run_line=$(line "quenlor-run")
echo "bench: quenlor-run --verify (merged by key)"
timed keyed --verify
grep -q "equal $rows, differing 0" "$work/keyed.out" || { cat "$work/keyed.out"; exit 1; }
keyed_line=$(line "--verify, by key")
echo "bench: quenlor-run --verify (no key: row hashes)"
my -e "alter table \`$QUENLOR_MYSQL_DATABASE\`.bench_verify_rows drop primary key"
timed hashed --verify
grep -q "equal $rows, differing 0" "$work/hashed.out" || { cat "$work/hashed.out"; exit 1; }
hashed_line=$(line "--verify, row hashes")

printf 'rows                         %d   (%s cores, shared with whatever else runs)\n' "$rows" "$(nproc)"
printf '%s\n%s\n%s\n' "$run_line" "$keyed_line" "$hashed_line"
my -e "drop table if exists \`$QUENLOR_MYSQL_DATABASE\`.bench_verify_rows"
