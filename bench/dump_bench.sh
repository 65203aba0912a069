#!/usr/bin/env bash
# Dump package benchmark, by hand: the stand-in table of 1,000,000 rows of
# run_bench.sh moved by a direct quenlor-run, then exported into a package and
# imported from it; prints rows per second of each, the package size and the
# peak memory of each run. The machine it runs on says how far the figures go:
# give its cores and load with them.
# Usage (as root): bench/dump_bench.sh [ROWS]   (build in $QUENLOR_BUILD_DIR, default build/)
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
  echo "bench: creating BENCH_RUN_ROWS with $rows rows in the Oracle stand-in"
  pg <<SQL
drop table if exists "BENCH_RUN_ROWS";
create table "BENCH_RUN_ROWS" (
  "ID"      numeric(9, 0) not null constraint "PK_BENCH_RUN_ROWS" primary key,
  "QTY"     numeric(9, 0),
  "PRICE"   numeric(12, 2),
  "CODE"    varchar2(20),
  "CREATED" oracle.date,
  "SPARSE"  numeric(9, 0)
);
insert into "BENCH_RUN_ROWS"
  select g, g % 1000, (g::bigint * 7919 % 10000000) / 100.0, 'C' || lpad(g::text, 9, '0'),
         timestamp '2000-01-01' + g * interval '1 minute', case when g % 50 = 0 then g end
    from generate_series(1, $rows) g;
analyze "BENCH_RUN_ROWS";
SQL
fi

work=$(mktemp -d /tmp/quenlor-dump-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
write_job() { # destination table, job file
  {
    job_head "$QUENLOR_MYSQL_DATABASE" QuoteFieldName=True UppercaseFieldName=False DropDestTable=True
    cat <<JOB
[Config/Tables]
BENCH_RUN_ROWS=$1
[Config/FieldMatch/BENCH_RUN_ROWS]
ID=ID
QTY=QTY
PRICE=PRICE
CODE=CODE
CREATED=CREATED
SPARSE=SPARSE
JOB
  } >"$work/$2.txt"
  "$config" pack "$work/$2.txt" "$work/$2.Tvcfg"
}
write_job bench_dump_direct direct
write_job bench_dump_import carried

seconds=0
peak=0
timed() { # name, arguments...; exit status 0 expected
  local name=$1 start
  shift
  echo "bench: quenlor-run $name"
  start=$(now)
  XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config /usr/bin/time -v -o "$work/$name.time" \
    "$run" "$@" --lang EN >"$work/$name.out" 2>&1 || { cat "$work/$name.out"; exit 1; }
  seconds=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  peak=$(( $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time") / 1024 ))
}
count() { my -N -B -e "select count(*) from \`$QUENLOR_MYSQL_DATABASE\`.$1"; }
rate() { awk -v r="$rows" -v s="$1" 'BEGIN { printf "%d", r / s }'; }

timed direct "$work/direct.Tvcfg"
direct_s=$seconds direct_peak=$peak
[[ $(count bench_dump_direct) == "$rows" ]] || { echo "bench: the direct run lost rows"; exit 1; }

timed export "$work/carried.Tvcfg" --export "$work/bench.Tvdump"
export_s=$seconds export_peak=$peak
size=$(stat -c %s "$work/bench.Tvdump")
members=$(unzip -l "$work/bench.Tvdump" 2>/dev/null | grep -c '\.rows$' || true)

timed import "$work/carried.Tvcfg" --import "$work/bench.Tvdump"
import_s=$seconds import_peak=$peak
[[ $(count bench_dump_import) == "$rows" ]] || { echo "bench: the import lost rows"; exit 1; }
same=$(my -N -B -e "select count(*) from \`$QUENLOR_MYSQL_DATABASE\`.bench_dump_direct d
                    join \`$QUENLOR_MYSQL_DATABASE\`.bench_dump_import i using (ID)
                    where d.QTY <=> i.QTY and d.PRICE <=> i.PRICE and d.CODE <=> i.CODE
                      and d.CREATED <=> i.CREATED and d.SPARSE <=> i.SPARSE")

printf 'rows                 %d (identical after the round trip: %d)\n' "$rows" "$same"
printf 'direct run           %6.1f s  %7d rows/s  peak RSS %d MiB\n' "$direct_s" "$(rate "$direct_s")" "$direct_peak"
printf 'export               %6.1f s  %7d rows/s  peak RSS %d MiB\n' "$export_s" "$(rate "$export_s")" "$export_peak"
printf 'import               %6.1f s  %7d rows/s  peak RSS %d MiB\n' "$import_s" "$(rate "$import_s")" "$import_peak"
printf 'package              %d bytes (%.1f MiB, %s row members)\n' "$size" "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')" "${members:-?}"
printf 'cores                %s, load average %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
my -e "drop table if exists \`$QUENLOR_MYSQL_DATABASE\`.bench_dump_direct, \`$QUENLOR_MYSQL_DATABASE\`.bench_dump_import"
