#!/usr/bin/env bash
# Responsiveness probe, by hand: runs a job of ROWS stand-in rows (default
# 200,000) on the progress page of the wizard under the offscreen platform and
# prints how late the event loop served a timer, a click and a repaint.
# With PROBE_ALTER_ROWS=N the destination table is there before the run, holding N
# rows and a CODE column too short for the source: the run widens it at its first row,
# an ALTER TABLE that copies those N rows while the window is measured.
# Usage (as root): bench/run_window_probe.sh [ROWS]   (build in $QUENLOR_BUILD_DIR, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD_DIR:-$root/build}
rows=${1:-200000}
# shellcheck source=../scripts/demo-data/lib.sh
source "$root/scripts/demo-data/lib.sh"
config=$(program quenlor-config) || exit 1
cmake --build "$build" --target window_probe >/dev/null
eval "$(bash "$root/scripts/servers" start)"
if [[ $(pg -tA -c "select count(*) from \"BENCH_WIN_ROWS\"" 2>/dev/null || echo 0) != "$rows" ]]; then
  pg <<SQL
drop table if exists "BENCH_WIN_ROWS";
create table "BENCH_WIN_ROWS" ("ID" numeric(9, 0) not null primary key, "QTY" numeric(9, 0), "CODE" varchar2(20));
insert into "BENCH_WIN_ROWS" select g, g % 1000, 'C' || lpad(g::text, 9, '0') from generate_series(1, $rows) g;
analyze "BENCH_WIN_ROWS";
SQL
fi
alter_rows=${PROBE_ALTER_ROWS:-0}
keep=DropDestTable=True
if (( alter_rows > 0 )); then
  keep=DropDestTable=False
  my "$QUENLOR_MYSQL_DATABASE" -e "drop table if exists bench_win_rows;
    create table bench_win_rows (ID decimal(9,0) not null primary key, QTY decimal(9,0), CODE char(5));
    insert into bench_win_rows select seq + 100000000, seq % 1000, 'old' from seq_1_to_$alter_rows"
fi
work=$(mktemp -d /tmp/quenlor-probe.XXXXXX)
trap 'rm -rf "$work"' EXIT
{
  job_head "$QUENLOR_MYSQL_DATABASE" QuoteFieldName=True UppercaseFieldName=False "$keep" ExtendField=True
  printf '[Config/Tables]\nBENCH_WIN_ROWS=bench_win_rows\n[Config/FieldMatch/BENCH_WIN_ROWS]\nID=ID\nQTY=QTY\nCODE=CODE\n'
} >"$work/job.txt"
"$config" pack "$work/job.txt" "$work/job.Tvcfg"
XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
  "$build/bench/window_probe" "$work/job.Tvcfg"
echo "rows in the destination: $(my -N -B -e "select count(*) from \`$QUENLOR_MYSQL_DATABASE\`.bench_win_rows")" \
  "(of them there before the run: $alter_rows)"
