#!/usr/bin/env bash
# Resume benchmark, by hand: the nine tables of bench/parallel_bench.sh (eight of
# 250,000 rows, one of 2,000,000, times SCALE), every 10,007th row with a date no
# destination holds (a refused row). A clean run is timed; then the run is killed
# with kill -9 at five moments (when its ledger says 10%, 30%, 50%, 70% and 85% of
# the rows are in) and resumed each time. After each resume --verify must prove every row (0 differing, 0 missing
# without a record, 0 extra), the error files must hold each refused row exactly
# once (superseded records left out), and the resume's time is set against the
# fraction of rows left at the kill times the clean run's time, plus 10%.
# Usage (as root): bench/resume_bench.sh [SCALE]   (default 1; 0.1 for a tenth)
#   BENCH_WORKERS (default 2) workers, BENCH_CHUNK_ROWS (default 500,000 x SCALE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD_DIR:-$root/build}
scale=${1:-1}
awk -v s="$scale" 'BEGIN { exit !(s > 0 && s <= 1) }' || { echo "bench: SCALE must be above 0 and at most 1" >&2; exit 2; }
scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s }'; }
small=$(scaled 250000)
large=$(scaled 2000000)
chunk=${BENCH_CHUNK_ROWS:-$(scaled 500000)}
workers=${BENCH_WORKERS:-2}
refuse_every=10007
# shellcheck source=../scripts/demo-data/lib.sh
source "$root/scripts/demo-data/lib.sh"
run=$(program quenlor-run) || exit 1
config=$(program quenlor-config) || exit 1
errors_tool=$(program quenlor-errors) || exit 1

eval "$(bash "$root/scripts/servers" start)"
now() { date +%s.%N; }
db=$QUENLOR_MYSQL_DATABASE
tables=()
for i in 1 2 3 4 5 6 7 8; do tables+=("BENCH_RES_S$i:$small"); done
tables+=("BENCH_RES_L:$large")
total=$(( 8 * small + large ))
refused=0
for entry in "${tables[@]}"; do refused=$(( refused + ${entry##*:} / refuse_every )); done

for entry in "${tables[@]}"; do
  table=${entry%%:*} n=${entry##*:}
  if [[ $(pg -tA -c "select count(*) from \"$table\"" 2>/dev/null || echo 0) != "$n" ]]; then
    echo "bench: creating $table with $n rows in the Oracle stand-in"
    pg <<SQL
drop table if exists "$table";
create table "$table" (
  "ID"      numeric(9, 0) not null primary key,
  "QTY"     numeric(9, 0),
  "PRICE"   numeric(12, 2),
  "CODE"    varchar2(20),
  "CREATED" timestamp(0)
);
insert into "$table"
  select g, g % 1000, (g::bigint * 7919 % 10000000) / 100.0, 'C' || lpad(g::text, 9, '0'),
         case when g % $refuse_every = 0 then timestamp '10000-01-01'
              else timestamp '2000-01-01' + g * interval '1 minute' end
    from generate_series(1, $n) g;
analyze "$table";
SQL
  fi
done

work=$(mktemp -d /tmp/quenlor-resbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
guid="{$(tr a-z A-Z </proc/sys/kernel/random/uuid)}"
{
  job_head "$db" QuoteFieldName=True UppercaseFieldName=False DropDestTable=True \
    "Parallel=$workers" "ChunkRows=$chunk" | sed "s/^ConvertVersion=1$/&\nGUID=$guid/"
  echo '[Config/Tables]'
  for entry in "${tables[@]}"; do table=${entry%%:*}; echo "$table=${table,,}"; done
  for entry in "${tables[@]}"; do
    table=${entry%%:*}
    printf '[Config/FieldMatch/%s]\nID=ID\nQTY=QTY\nPRICE=PRICE\nCODE=CODE\nCREATED=CREATED\n' "$table"
  done
} >"$work/job.txt"
"$config" pack "$work/job.txt" "$work/job.Tvcfg"

rows_in_destination() {
  local entry table sum=0
  for entry in "${tables[@]}"; do
    table=${entry%%:*}
    sum=$(( sum + $(my -N -B -e "select count(*) from \`$db\`.${table,,}" 2>/dev/null || echo 0) ))
  done
  echo "$sum"
}
# The job's latest run in the ledger, and the rows its chunks committed.
ledger_run() {
  my -N -B -e "select ifnull(max(run_id), '') from quenlor_state.run_ledger where job_guid = '$guid'" 2>/dev/null || true
}
ledger_rows() {
  my -N -B -e "select ifnull(sum(rows_committed), 0) from quenlor_state.run_ledger
               where job_guid = '$guid' and run_id = '$1'" 2>/dev/null || echo 0
}
folder_of() { sed -n 's/.*quenlor-errors show "\([^"]*\)".*/\1/p' "$1" | tail -1; }

# check OUT: verifies the run whose output is OUT and counts its live error records;
# prints "differing missing-unrecorded extra missing-recorded records distinct-rows".
check() {
  local folder status
  folder=$(folder_of "$1")
  status=0
  "$run" "$work/job.Tvcfg" --verify --run "$folder" --lang EN >"$work/verify.out" 2>&1 || status=$?
  "$errors_tool" show "$folder" >"$work/errors.out" 2>&1 || true
  awk -v status="$status" '
    FNR == NR {
      for (i = 1; i <= NF; ++i) {
        if ($i == "differing") d += $(i + 1) + 0
        if ($i == "unrecorded") u += $(i + 1) + 0
        if ($i == "extra") x += $(i + 1) + 0
        if ($i == "recorded" && $(i - 1) == "missing") r += $(i + 1) + 0
      }
      next
    }
    /^Error / { if (group != "") close_block(); group = "?"; key = ""; superseded = 0; next }
    /^  Group: / { group = substr($0, 10) }
    /^    ID=/ { if (key == "") key = substr($0, 8) }
    /^  State: Superseded/ { superseded = 1 }
    function close_block() { if (!superseded) { ++live; seen[group "|" key] = 1 } }
    END {
      if (group != "") close_block()
      for (k in seen) ++distinct
      printf "%d %d %d %d %d %d %d\n", d, u, x, r, live, distinct, status
    }' "$work/verify.out" "$work/errors.out"
}

printf 'bench: 8 x %d + %d rows (%d refused), %d workers, ChunkRows %d, %s cores, load %s\n' \
  "$small" "$large" "$refused" "$workers" "$chunk" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
start=$(now)
"$run" "$work/job.Tvcfg" --lang EN >"$work/clean.out" 2>&1 || true
full=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
[[ $(rows_in_destination) == $(( total - refused )) ]] || { echo "bench: the clean run did not copy every row"; tail -20 "$work/clean.out"; exit 1; }
read -r d u x r live distinct status < <(check "$work/clean.out")
printf 'clean run: %.1fs, %d rows/s; verify: differing %d, missing unrecorded %d, extra %d, missing recorded %d; records %d for %d rows (status %d)\n' \
  "$full" "$(awk -v n="$total" -v s="$full" 'BEGIN { printf "%d", n / s }')" "$d" "$u" "$x" "$r" "$live" "$distinct" "$status"

printf '%-6s %8s %10s %8s %9s %9s %7s %-28s %-22s\n' kill at 'ledger' left resume target ratio 'verify d/u/x/recorded' 'records/rows/refused'
failed=0
copied=$(( total - refused ))
# Moments set by the rows the killed run's ledger says are in (the load of a
# shared machine makes a time a poor measure of progress).
for fraction in 0.1 0.3 0.5 0.7 0.85; do
  before=$(ledger_run)
  "$run" "$work/job.Tvcfg" --lang EN >"$work/killed.out" 2>&1 &
  pid=$!
  begun=$(now) current= kept=0
  while kill -0 "$pid" 2>/dev/null; do
    current=$(ledger_run)
    if [[ -n $current && $current != "$before" ]]; then
      kept=$(ledger_rows "$current")
      awk -v k="$kept" -v n="$copied" -v f="$fraction" 'BEGIN { exit !(k >= f * n) }' && break
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || { echo "bench: the run ended before $fraction of its rows"; wait "$pid" || true; failed=1; continue; }
  at=$(awk -v a="$(now)" -v b="$begun" 'BEGIN { print a - b }')
  wait "$pid" 2>/dev/null || true
  kept=$(ledger_rows "$current")
  left=$(awk -v k="$kept" -v n="$copied" 'BEGIN { print 1 - k / n }')
  start=$(now)
  "$run" "$work/job.Tvcfg" --resume --lang EN >"$work/resumed.out" 2>&1 || true
  secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  grep -q 'Resuming the run ' "$work/resumed.out" || { echo "bench: the run at $fraction was not resumed"; tail -20 "$work/resumed.out"; failed=1; continue; }
  read -r d u x r live distinct status < <(check "$work/resumed.out")
  target=$(awk -v l="$left" -v f="$full" 'BEGIN { print l * f * 1.1 }')
  awk -v f="$fraction" -v t="$at" -v k="$kept" -v l="$left" -v s="$secs" -v g="$target" -v d="$d" -v u="$u" \
      -v x="$x" -v r="$r" -v live="$live" -v dist="$distinct" -v ref="$refused" 'BEGIN {
    printf "%5.0f%% %7.1fs %10d %7.0f%% %8.1fs %8.1fs %7.2f %-28s %-22s\n", f * 100, t, k, l * 100, s, g,
           (g > 0 ? s / g : 0), d "/" u "/" x "/" r, live "/" dist "/" ref }'
  if [[ $d != 0 || $u != 0 || $x != 0 || $status != 0 || $live != "$refused" || $distinct != "$refused" ]]; then
    echo "bench: the resume at $fraction is not exact (verify status $status)"
    grep -v ' differing 0, missing recorded [0-9]*, missing unrecorded 0, extra 0' "$work/verify.out" | head -20
    # What the check saw, and the run's folder as it is now, outlive the bench.
    keep_dir=$(mktemp -d /tmp/quenlor-resbench-failed.XXXXXX)
    cp -r "$(folder_of "$work/resumed.out")" "$keep_dir/folder"
    cp "$work/killed.out" "$work/resumed.out" "$work/verify.out" "$work/errors.out" "$keep_dir/"
    echo "bench: kept in $keep_dir"
    failed=1
  fi
done
for entry in "${tables[@]}"; do table=${entry%%:*}; my -e "drop table if exists \`$db\`.${table,,}"; done
my -e "delete from quenlor_state.run_ledger where job_guid = '$guid'" 2>/dev/null || true
exit "$failed"
