#!/usr/bin/env bash
# Run benchmark, by hand: migrates a stand-in table of 1,000,000 rows (ids, integers,
# exact decimals, short strings, dates, a mostly-NULL column) with quenlor-run, and the
# same rows with psql \copy piped into LOAD DATA LOCAL INFILE, side by side in one run:
#   quenlor-run                 the path the server offers (array execution on MariaDB)
#   quenlor-run, no arrays      ArrayExecution=False: the path for servers without it
#   quenlor-run, load data      LoadData=True: batches as LOAD DATA LOCAL INFILE fed from memory
#   quenlor-run, no ledger      the run ledger refused (its database named information_schema),
#                               which measures what the ledger's update in every commit costs
#   quenlor-run, before         only with QUENLOR_BASE_BUILD_DIR: an older build
# then a table of large objects (BENCH_LOB_ROWS rows, default 2,000, each a 200 kB CLOB
# and a 1 MB BLOB; 0 skips it) the same ways, in bytes per second. Every figure is taken
# with innodb_flush_log_at_trx_commit as the test server runs it (2) and again with 1
# (what production servers run; BENCH_FLUSH="2 1" by default). Prints rows per second,
# ratios against the bulk pipeline and the peak memory of each quenlor-run.
# With BENCH_PERF=DIR every quenlor-run runs under `perf record` (its profile in DIR,
# the top of it printed); its figures are then slower than without.
# The jobs copy with one worker and no split (BENCH_PARALLEL and BENCH_CHUNK_ROWS change that;
# bench/parallel_bench.sh measures the workers).
# Beside the rows' runs it times `quenlor-run JOB --assess` of the same job.
# Usage (as root): bench/run_bench.sh [ROWS]   (build in $QUENLOR_BUILD_DIR, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD_DIR:-$root/build}
rows=${1:-1000000}
lob_rows=${BENCH_LOB_ROWS:-2000}
flush_modes=${BENCH_FLUSH:-2 1}
# shellcheck source=../scripts/demo-data/lib.sh
source "$root/scripts/demo-data/lib.sh"
run=$(program quenlor-run) || exit 1
config=$(program quenlor-config) || exit 1
base_run=
if [[ -n ${QUENLOR_BASE_BUILD_DIR:-} ]]; then
  base_run=$(build=$QUENLOR_BASE_BUILD_DIR program quenlor-run) || exit 1
fi
[[ -x /usr/bin/time ]] || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 1; }

eval "$(bash "$root/scripts/servers" start)"
now() { date +%s.%N; }
db=$QUENLOR_MYSQL_DATABASE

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
if (( lob_rows > 0 )) &&
   [[ $(pg -tA -c "select count(*) from \"BENCH_RUN_LOBS\"" 2>/dev/null || echo 0) != "$lob_rows" ]]; then
  echo "bench: creating BENCH_RUN_LOBS with $lob_rows rows of 200 kB CLOB and 1 MB BLOB"
  pg <<SQL
drop table if exists "BENCH_RUN_LOBS";
create table "BENCH_RUN_LOBS" (
  "ID"  numeric(9, 0) not null constraint "PK_BENCH_RUN_LOBS" primary key,
  "DOC" clob,
  "IMG" bytea
);
insert into "BENCH_RUN_LOBS"
  select g, repeat(lpad(g::text, 10, 'x'), 20480), decode(repeat(md5(g::text), 65536), 'hex')
    from generate_series(1, $lob_rows) g;
analyze "BENCH_RUN_LOBS";
SQL
fi

work=$(mktemp -d /tmp/quenlor-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# job NAME SOURCE DEST "COLUMNS" [DEST CONNECTION LINE] [INIT LINE]: packs $work/NAME.Tvcfg
job() {
  local name=$1 source=$2 dest=$3 columns=$4 extra=${5:-} init=${6:-} column
  {
    job_head "$db" QuoteFieldName=True UppercaseFieldName=False DropDestTable=True \
      "Parallel=${BENCH_PARALLEL:-1}" "ChunkRows=${BENCH_CHUNK_ROWS:-1000000000}" ${init:+"$init"}
    [[ -n $extra ]] && echo "$extra"
    printf '[Config/Tables]\n%s=%s\n[Config/FieldMatch/%s]\n' "$source" "$dest" "$source"
    for column in $columns; do echo "$column=$column"; done
  } >"$work/$name.txt"
  "$config" pack "$work/$name.txt" "$work/$name.Tvcfg"
}
job rows BENCH_RUN_ROWS bench_run_rows "ID QTY PRICE CODE CREATED SPARSE"
job rows_noarrays BENCH_RUN_ROWS bench_run_rows "ID QTY PRICE CODE CREATED SPARSE" ArrayExecution=False
job rows_load BENCH_RUN_ROWS bench_run_rows "ID QTY PRICE CODE CREATED SPARSE" LoadData=True
job rows_noledger BENCH_RUN_ROWS bench_run_rows "ID QTY PRICE CODE CREATED SPARSE" "" LedgerDatabase=information_schema
if (( lob_rows > 0 )); then
  # The stand-in's ODBC driver keeps `Fetch` whole rows of a cursor in memory
  # (1,000 rows of 1.2 MB are 1.2 GB, counted in quenlor-run's peak); Oracle's
  # driver fetches large objects by the piece. The large-object jobs ask it for
  # 10 rows at a time, so the peak shows what the program itself holds.
  QUENLOR_ORACLE_ODBC=${QUENLOR_ORACLE_ODBC/Fetch=1000/Fetch=10} job lobs BENCH_RUN_LOBS bench_run_lobs "ID DOC IMG"
  QUENLOR_ORACLE_ODBC=${QUENLOR_ORACLE_ODBC/Fetch=1000/Fetch=10} job lobs_noarrays BENCH_RUN_LOBS bench_run_lobs \
    "ID DOC IMG" ArrayExecution=False
fi

# quenlor PROGRAM JOB TABLE EXPECTED: sets secs and peak_mb
quenlor() {
  local program=$1 name=$2 table=$3 expected=$4 label=${5:-$2} start copied profile=()
  [[ -n ${BENCH_PERF:-} ]] && profile=(perf record -q -F 499 -o "$BENCH_PERF/$label-flush$flush.data" --)
  start=$(now)
  XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config /usr/bin/time -v -o "$work/time.txt" \
    "${profile[@]}" "$program" "$work/$name.Tvcfg" --lang EN >"$work/run.out" 2>&1 || { cat "$work/run.out"; exit 1; }
  secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  copied=$(my -N -B -e "select count(*) from \`$db\`.$table")
  [[ $copied == "$expected" ]] || { echo "bench: only $copied rows arrived"; cat "$work/run.out"; exit 1; }
  peak_mb=$(( $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt") / 1024 ))
  if [[ -n ${BENCH_PERF:-} ]]; then
    echo "-- profile of $label (flush $flush):"
    # head closes the pipe early: perf's SIGPIPE must not end the bench (pipefail).
    { perf report -q -i "$BENCH_PERF/$label-flush$flush.data" --no-children --sort dso,symbol 2>/dev/null || true; } |
      head -25
  fi
}

# bulk TABLE LIKE "SELECT" "LOAD COLUMNS" [SET]: psql \copy | LOAD DATA into a copy of LIKE; sets secs
bulk() {
  local table=$1 like=$2 select=$3 columns=$4 set=${5:-} start loaded
  my -e "drop table if exists \`$db\`.$table; create table \`$db\`.$table like \`$db\`.$like"
  start=$(now)
  pg -c "\\copy ($select) to stdout with (format csv, null '\\N')" |
    my --local-infile=1 --max-allowed-packet=1G "$db" -e "load data local infile '/dev/stdin' into table $table
         fields terminated by ',' optionally enclosed by '\"' lines terminated by '\n' $columns $set"
  secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  loaded=$(my -N -B -e "select count(*) from \`$db\`.$table")
  [[ $loaded == "$expected" ]] || { echo "bench: the bulk load gave $loaded rows"; exit 1; }
  my -e "drop table \`$db\`.$table"
}

# assess NAME: times quenlor-run --assess of the job (it reads, copies nothing); sets secs
assess() {
  local start status=0
  start=$(now)
  XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config "$run" "$work/$1.Tvcfg" --assess --lang EN \
    >"$work/assess.out" 2>&1 || status=$?
  secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  ((status <= 1)) || { cat "$work/assess.out"; exit 1; }
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
rate() { awk -v r="$1" -v s="$2" 'BEGIN { printf "%d", r / s }'; }

old_flush=$(my -N -B -e "select @@global.innodb_flush_log_at_trx_commit")
trap 'my -e "set global innodb_flush_log_at_trx_commit=$old_flush" || true; rm -rf "$work"' EXIT
printf 'bench: %d rows, %d large-object rows, %s\n' "$rows" "$lob_rows" "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for flush in $flush_modes; do
  my -e "set global innodb_flush_log_at_trx_commit=$flush"
  echo "== innodb_flush_log_at_trx_commit=$flush =="
  expected=$rows
  declare -A figure=()
  for variant in rows rows_noarrays rows_load rows_noledger ${base_run:+rows_before}; do
    program=$run name=$variant
    [[ $variant == rows_before ]] && { program=$base_run; name=rows; }
    quenlor "$program" "$name" bench_run_rows "$rows" "$variant"
    figure[$variant]="$secs $peak_mb"
  done
  assess rows
  assess_s=$secs
  bulk bench_run_load bench_run_rows \
    'select "ID", "QTY", "PRICE", "CODE", "CREATED", "SPARSE" from "BENCH_RUN_ROWS"' ""
  load_s=$secs
  load_rate=$(rate "$rows" "$load_s")
  printf '%-34s %7.1f s  %8d rows/s\n' 'psql \copy | LOAD DATA' "$load_s" "$load_rate"
  for variant in rows rows_noarrays rows_load rows_noledger ${base_run:+rows_before}; do
    read -r s mb <<<"${figure[$variant]}"
    label="quenlor-run${variant#rows}"; label=${label/_noarrays/, no arrays}; label=${label/_before/, before}
    label=${label/_load/, load data}
    label=${label/_noledger/, no ledger}
    printf '%-34s %7.1f s  %8d rows/s  ratio %s  (peak RSS %d MiB)\n' "$label" "$s" "$(rate "$rows" "$s")" \
      "$(ratio "$load_s" "$s")" "$mb"
  done
  read -r s mb <<<"${figure[rows]}"
  printf '%-34s %7.1f s  (%s of the run; reads, copies nothing)\n' 'quenlor-run --assess' "$assess_s" \
    "$(ratio "$assess_s" "$s")"
  if (( lob_rows > 0 )); then
    expected=$lob_rows
    mb_total=$(awk -v n="$lob_rows" 'BEGIN { print n * (204800 + 1048576) / 1048576 }')
    declare -A lob=()
    for variant in lobs lobs_noarrays ${base_run:+lobs_before}; do
      program=$run name=$variant
      [[ $variant == lobs_before ]] && { program=$base_run; name=lobs; }
      quenlor "$program" "$name" bench_run_lobs "$lob_rows" "$variant"
      lob[$variant]="$secs $peak_mb"
    done
    bulk bench_run_lobload bench_run_lobs 'select "ID", "DOC", encode("IMG", '"'hex'"') from "BENCH_RUN_LOBS"' \
      '(ID, DOC, @img)' 'set IMG = unhex(@img)'
    load_s=$secs
    printf '%-34s %7.1f s  %8.1f MB/s\n' 'large objects: psql \copy | LOAD' "$load_s" "$(ratio "$mb_total" "$load_s")"
    for variant in lobs lobs_noarrays ${base_run:+lobs_before}; do
      read -r s mb <<<"${lob[$variant]}"
      label="large objects: quenlor-run${variant#lobs}"; label=${label/_noarrays/, no arrays}; label=${label/_before/, before}
      printf '%-34s %7.1f s  %8.1f MB/s  ratio %s  (peak RSS %d MiB)\n' "$label" "$s" "$(ratio "$mb_total" "$s")" \
        "$(ratio "$load_s" "$s")" "$mb"
    done
    my -e "drop table if exists \`$db\`.bench_run_lobs"
  fi
done
my -e "drop table if exists \`$db\`.bench_run_rows, \`$db\`.bench_run_load"
