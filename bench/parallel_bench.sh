#!/usr/bin/env bash
# Parallel benchmark, by hand: one job of nine stand-in tables, eight of BENCH_SMALL_ROWS
# rows (default 250,000) and one of BENCH_LARGE_ROWS (default 2,000,000), copied by
# quenlor-run at Parallel 1, 2 and 4, each without a split (ChunkRows above every table)
# and with one (ChunkRows BENCH_CHUNK_ROWS, default 500,000: the large table in ranges),
# side by side in one run. Prints per case the wall time, rows per second, the CPU
# seconds per million rows of quenlor-run and of both servers, quenlor-run's peak
# memory, and the time against Parallel 1 without a split. Then (BENCH_SHARED=no skips it)
# one plan shared by three worker processes on this machine (--plan, three --work at
# --parallel 1, --finish) beside one process at --parallel 3, both with the split: the
# time of each step, rows per second, and the share of the time spent outside the workers'
# copying (plan and finish) and in the ledger's claims.
# With BENCH_DELAY_MS=1 every link of quenlor-run to a server passes a relay (bench/delay_relay)
# that holds what it passes 1 ms in each direction: the servers as across a network.
# Usage (as root): bench/parallel_bench.sh   (build in $QUENLOR_BUILD_DIR, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD_DIR:-$root/build}
small=${BENCH_SMALL_ROWS:-250000}
large=${BENCH_LARGE_ROWS:-2000000}
chunk=${BENCH_CHUNK_ROWS:-500000}
workers_list=${BENCH_WORKERS:-1 2 4}
# shellcheck source=../scripts/demo-data/lib.sh
source "$root/scripts/demo-data/lib.sh"
run=$(program quenlor-run) || exit 1
config=$(program quenlor-config) || exit 1
[[ -x /usr/bin/time ]] || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 1; }

eval "$(bash "$root/scripts/servers" start)"
now() { date +%s.%N; }
db=$QUENLOR_MYSQL_DATABASE
tables=()
for i in 1 2 3 4 5 6 7 8; do tables+=("BENCH_PAR_S$i:$small"); done
tables+=("BENCH_PAR_L:$large")
total=$(( 8 * small + large ))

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
  "CREATED" oracle.date
);
insert into "$table"
  select g, g % 1000, (g::bigint * 7919 % 10000000) / 100.0, 'C' || lpad(g::text, 9, '0'),
         timestamp '2000-01-01' + g * interval '1 minute'
    from generate_series(1, $n) g;
analyze "$table";
SQL
  fi
done

# A plan left by an interrupted bench would refuse the next one.
my -e "drop database if exists bench_par_ledger"
work=$(mktemp -d /tmp/quenlor-parbench.XXXXXX)
relays=()
trap 'for p in "${relays[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
my_port=$QUENLOR_MYSQL_PORT
odbc=$QUENLOR_ORACLE_ODBC
delay=${BENCH_DELAY_MS:-}
if [[ -n $delay ]]; then
  relay=$build/bench/delay_relay
  [[ -x $relay ]] || { echo "bench: build bench/delay_relay first (ninja -C build delay_relay)" >&2; exit 1; }
  my_port=$(( QUENLOR_MYSQL_PORT + 10000 ))
  "$relay" "$my_port" "$QUENLOR_MYSQL_PORT" "$delay" & relays+=($!)
  "$relay" $(( QUENLOR_PG_PORT + 10000 )) "$QUENLOR_PG_PORT" "$delay" & relays+=($!)
  odbc=${QUENLOR_ORACLE_ODBC/Port=$QUENLOR_PG_PORT/Port=$(( QUENLOR_PG_PORT + 10000 ))}
  sleep 0.5
fi

# job NAME PARALLEL CHUNKROWS: packs $work/NAME.Tvcfg with the nine tables
job() {
  local name=$1 parallel=$2 chunk_rows=$3 entry table
  {
    QUENLOR_MYSQL_PORT=$my_port QUENLOR_ORACLE_ODBC=$odbc job_head "$db" QuoteFieldName=True \
      UppercaseFieldName=False DropDestTable=True "Parallel=$parallel" "ChunkRows=$chunk_rows" \
      LedgerDatabase=bench_par_ledger \
      | sed "s/^ConvertVersion=1$/&\nGUID={$(tr a-z A-Z </proc/sys/kernel/random/uuid)}/"
    echo '[Config/Tables]'
    for entry in "${tables[@]}"; do table=${entry%%:*}; echo "$table=${table,,}"; done
    for entry in "${tables[@]}"; do
      table=${entry%%:*}
      printf '[Config/FieldMatch/%s]\nID=ID\nQTY=QTY\nPRICE=PRICE\nCODE=CODE\nCREATED=CREATED\n' "$table"
    done
  } >"$work/$name.txt"
  "$config" pack "$work/$name.txt" "$work/$name.Tvcfg"
}

# CPU seconds (user + system) that this run's two servers have used: MariaDB, and
# PostgreSQL with its backends, those that ended included (other servers on the
# machine are not counted).
server_cpu() {
  local dir=${QUENLOR_SERVERS_DIR:-/tmp/quenlor-servers} my pg pid ticks=0 hz
  hz=$(getconf CLK_TCK)
  my=$(cat "$dir/mariadb/mysqld.pid" 2>/dev/null || true)
  pg=$(head -1 "$dir/pg/data/postmaster.pid" 2>/dev/null || true)
  for pid in $my $pg ${pg:+$(pgrep -P "$pg")}; do
    ticks=$(( ticks + $(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$pid/stat" 2>/dev/null || echo 0) ))
  done
  awk -v t="$ticks" -v h="$hz" 'BEGIN { printf "%.2f", t / h }'
}

printf 'bench: 8 x %d + %d rows, %s%s\n' "$small" "$large" "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)" \
  "${delay:+, links delayed $delay ms each way}"
printf '%-26s %8s %10s %12s %12s %8s %8s\n' case wall rows/s 'cpu s/Mrow' 'srv s/Mrow' 'RSS MiB' 'vs P1'
base=
for split in no yes; do
  for workers in $workers_list; do
    chunk_rows=$([[ $split == yes ]] && echo "$chunk" || echo 1000000000)
    name="p${workers}_split_$split"
    job "$name" "$workers" "$chunk_rows"
    srv_before=$(server_cpu)
    start=$(now)
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config /usr/bin/time -f '%U %S %M' -o "$work/time.txt" \
      "$run" "$work/$name.Tvcfg" --lang EN >"$work/run.out" 2>&1 || { cat "$work/run.out"; exit 1; }
    secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
    srv_after=$(server_cpu)
    read -r user sys peak_kb <"$work/time.txt"
    copied=0
    for entry in "${tables[@]}"; do
      table=${entry%%:*}
      copied=$(( copied + $(my -N -B -e "select count(*) from \`$db\`.${table,,}") ))
    done
    [[ $copied == "$total" ]] || { echo "bench: $name copied $copied of $total rows"; cat "$work/run.out"; exit 1; }
    [[ -z $base ]] && base=$secs
    awk -v c="Parallel $workers, split $split" -v s="$secs" -v n="$total" -v u="$user" -v y="$sys" \
        -v a="$srv_after" -v b="$srv_before" -v m="$peak_kb" -v p="$base" 'BEGIN {
      printf "%-26s %7.1fs %10d %12.2f %12.2f %8d %8.2f\n", c, s, n / s, (u + y) * 1e6 / n, (a - b) * 1e6 / n,
             m / 1024, p / s }'
  done
done

check_copied() {
  local copied=0 entry table
  for entry in "${tables[@]}"; do
    table=${entry%%:*}
    copied=$(( copied + $(my -N -B -e "select count(*) from \`$db\`.${table,,}") ))
  done
  [[ $copied == "$total" ]] || { echo "bench: $1 copied $copied of $total rows"; cat "$work/run.out"; exit 1; }
}

if [[ ${BENCH_SHARED:-yes} != no ]]; then
  qr() { XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config "$run" "$@" --lang EN; }
  job single 3 "$chunk"
  start=$(now)
  qr "$work/single.Tvcfg" >"$work/run.out" 2>&1 || { cat "$work/run.out"; exit 1; }
  single=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  check_copied "one process at --parallel 3"
  job shared 1 "$chunk"
  t0=$(now)
  qr "$work/shared.Tvcfg" --plan >"$work/run.out" 2>&1 || { cat "$work/run.out"; exit 1; }
  t1=$(now)
  pids=()
  for w in 1 2 3; do
    qr "$work/shared.Tvcfg" --work --parallel 1 --worker "bench$w" >"$work/work$w.out" 2>&1 & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || { cat "$work"/work*.out; exit 1; }; done
  t2=$(now)
  qr "$work/shared.Tvcfg" --finish >"$work/run.out" 2>&1 || { cat "$work/run.out"; exit 1; }
  t3=$(now)
  check_copied "three worker processes"
  # The claims, as each worker's log times them (claimed lines come right after each claim).
  claims=$(grep -h "claimed" "$work"/data/*/Quenlor/Export/*.log 2>/dev/null | wc -l || true)
  printf '\nshared plan, %d chunks claimed; split at ChunkRows %d\n' "$claims" "$chunk"
  printf '%-34s %8s %10s\n' case wall rows/s
  awk -v s="$single" -v n="$total" 'BEGIN { printf "%-34s %7.1fs %10d\n", "one process, --parallel 3", s, n / s }'
  awk -v p="$(awk -v a="$t1" -v b="$t0" 'BEGIN { print a - b }')" \
      -v w="$(awk -v a="$t2" -v b="$t1" 'BEGIN { print a - b }')" \
      -v f="$(awk -v a="$t3" -v b="$t2" 'BEGIN { print a - b }')" -v n="$total" -v s="$single" 'BEGIN {
    t = p + w + f
    printf "%-34s %7.1fs %10d   (plan %.1fs, work %.1fs, finish %.1fs; plan and finish %.0f%% of it; %.2fx one process)\n",
           "three --work processes, one plan", t, n / t, p, w, f, (p + f) * 100 / t, t / s }'
fi
my -e "drop database if exists bench_par_ledger"
for entry in "${tables[@]}"; do table=${entry%%:*}; my -e "drop table if exists \`$db\`.${table,,}"; done
