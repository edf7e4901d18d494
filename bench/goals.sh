#!/bin/bash
# The speed goals' figures in one go, printed as the rows of the README's table (README, "Speed
# goals: before and after"): every figure is the median ratio of interleaved pairs, timed as
# whole processes by bench/pairs.py (A B, B A, ... after a warm-up run of each; the first row
# inside bench_report), with the lowest and highest pair as its spread. Paths without spaces.
#
#   bench/goals.sh [BUILD]            BUILD: a build folder configured with -DCURVAABC_BENCH=ON
#                                     and built (curvaabc, hostdb-create, hostdb-fill,
#                                     bench_report); default build
#
# Environment (all optional):
#   BENCH_BUILD   the folder of bench/report/bench_report when not BUILD's
#   DB_100K, DB_1M, DB_3M   host databases of about 100 thousand, 1 million and 3 million order
#                 items; missing ones are made in DATA with hostdb-create/hostdb-fill (DB_3M only
#                 when GOALS_3M=1, about 300 MB)
#   DATA          folder for the databases made here (default BUILD/goals-data)
#   RUNS          timed pairs per row (default 5)
#
# Needs /usr/bin/python3 with python3-reportlab, and for the last row the Debian packages
# postgresql (15) and odbc-postgresql (bench/ranking/run_bench.py). Each missing piece stops the
# script before anything is timed, with the reason.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "goals.sh: no build folder ${1:-build}" >&2; exit 2; }
BENCH_BUILD=$(cd "${BENCH_BUILD:-$BUILD}" && pwd)
DATA=${DATA:-$BUILD/goals-data}
RUNS=${RUNS:-5}
PY=/usr/bin/python3
CURVAABC=$BUILD/tools/curvaabc/curvaabc
BENCH_REPORT=$BENCH_BUILD/bench/report/bench_report
PAIRS=("$PY" "$HERE/pairs.py" -n "$RUNS" --table)

fail() { echo "goals.sh: $*" >&2; exit 2; }
[ -x "$PY" ] || fail "needs $PY (the pairs are timed by bench/pairs.py)"
"$PY" -c 'import reportlab' 2>/dev/null || fail "needs python3-reportlab for $PY (apt-get install python3-reportlab)"
for tool in "$CURVAABC" "$BUILD/tools/hostdb/hostdb-create" "$BUILD/tools/hostdb/hostdb-fill"; do
    [ -x "$tool" ] || fail "missing $tool: build curvaabc_cli, hostdb-create and hostdb-fill in $BUILD"
done
[ -x "$BENCH_REPORT" ] || fail "missing $BENCH_REPORT: configure with -DCURVAABC_BENCH=ON and build bench_report"
[ -x /usr/lib/postgresql/15/bin/pg_ctl ] || fail "needs PostgreSQL 15 (apt-get install postgresql)"

export QT_QPA_PLATFORM=offscreen
if locale -a 2>/dev/null | grep -qi '^pt_BR.utf-\?8$'; then export LC_ALL=pt_BR.UTF-8; fi
OUT=$(mktemp -d /tmp/curvaabc-goals.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
"$BENCH_REPORT" 1 csv "$OUT/probe.csv" >/dev/null 2>&1 && [ -s "$OUT/probe.csv" ] ||
    fail "$BENCH_REPORT cannot write the rows alone (bench_report ROWS csv FILE): rebuild bench_report"

database() { # database VARIABLE ITEMS: the folder, made when missing
    local folder=${!1:-$DATA/items$2}
    if [ ! -e "$folder/orvix_mat.db" ]; then
        mkdir -p "$DATA"
        "$BUILD/tools/hostdb/hostdb-create" "$folder" >/dev/null
        "$BUILD/tools/hostdb/hostdb-fill" "$folder" --items "$2" >/dev/null
    fi
    echo "$folder"
}
DB_100K=$(database DB_100K 100000)
DB_1M=$(database DB_1M 1000000)
if [ -n "${DB_3M:-}" ] || [ "${GOALS_3M:-0}" = 1 ]; then DB_3M=$(database DB_3M 3000000); else DB_3M=; fi

curva() { # curva DATABASE OPTION: one curvaabc command line writing one output
    echo "$CURVAABC --database $1 --company 0 --from 2025-01-01 --to 2025-12-31 --a 80 --b 95 $2 $OUT/out.${2#--}"
}

echo "| A vs B | A median | B median | A/B, median of pairs (spread) |"
echo "| --- | --- | --- | --- |"

# The report engine against reportlab on the benchmark's 20,000 rows, reportlab / ours: inside
# the process (the peer's own seconds of layout and drawing against our PrintToPdf) ...
# (its figures are read back: printed in the C locale)
LC_ALL=C.UTF-8 "$BENCH_REPORT" 20000 "$RUNS" > "$OUT/inside.txt" 2> "$OUT/inside.err" || { cat "$OUT/inside.err" >&2; fail "bench_report failed"; }
median() { sed -n "s/^PDF, $1: *median \([0-9.]*\) s.*/\1 s/p" "$OUT/inside.txt"; }
inside=$(sed -n 's/^ratio reportlab \/ ours: median \([0-9.]*\) of \([0-9]*\) interleaved pairs (min \([0-9.]*\), max \([0-9.]*\))/**\1** (\3–\4, \2 pairs)/p' "$OUT/inside.txt")
[ -n "$inside" ] || { cat "$OUT/inside.txt" >&2; fail "bench_report printed no ratio"; }
echo "| report engine, 20,000 rows, in process: reportlab vs ours (bench_report 20000 $RUNS) | $(median reportlab) | $(median "our engine") | $inside |"
# ... and as whole processes: the interpreter reading the rows and drawing against our start,
# rows and PDF
LC_ALL=C.UTF-8 "$BENCH_REPORT" 20000 csv "$OUT/rows.csv" 2>/dev/null
"${PAIRS[@]}" --label "report engine, 20,000 rows, whole processes: reportlab vs ours" \
    --vs "$BENCH_REPORT 20000 pdf $OUT/ours.pdf" -- "$PY" "$HERE/report/reportlab_peer.py" "$OUT/rows.csv" "$OUT/peer.pdf"

# The PDF against the CSV, the same run, by size.
for size in 100K 1M 3M; do
    db_var=DB_$size
    [ -n "${!db_var}" ] || continue
    # shellcheck disable=SC2046
    "${PAIRS[@]}" --label "curvaabc --pdf vs --csv, $size" --vs "$(curva "${!db_var}" --csv)" -- $(curva "${!db_var}" --pdf)
done

# The other outputs against the CSV at 1 million items.
for option in --xlsx --rtf --archive; do
    # shellcheck disable=SC2046
    "${PAIRS[@]}" --label "curvaabc $option vs --csv, 1M" --vs "$(curva "$DB_1M" --csv)" -- $(curva "$DB_1M" "$option")
done

# The ranking against PostgreSQL 15 on the same data (run_bench.py makes its own 1M database
# with the same tools, loads it into a throwaway cluster and times interleaved pairs).
"$PY" "$HERE/ranking/run_bench.py" --build "$BUILD" --sizes 1000000 --runs "$RUNS" > "$OUT/ranking.txt" 2> "$OUT/ranking.err" ||
    { cat "$OUT/ranking.err" >&2; fail "run_bench.py failed"; }
line=$(grep ' items: ' "$OUT/ranking.txt" || true)
ratio=$(echo "$line" | sed -n 's/.*ratio *\([0-9.]*\) (min \([0-9.]*\), max \([0-9.]*\), \([0-9]*\) pairs).*/**\1** (\2–\3, \4 pairs)/p')
[ -n "$ratio" ] || fail "run_bench.py printed no ratio"
a=$(echo "$line" | sed -n 's/.*embedded *\([0-9.]*\) ms.*/\1/p')
b=$(echo "$line" | sed -n 's/.*PostgreSQL *\([0-9.]*\) ms.*/\1/p')
seconds() { LC_ALL=C awk -v ms="$1" 'BEGIN { printf "%.2f s", ms / 1000 }'; }
echo "| ranking, 1M: curvaabc --csv vs PostgreSQL 15 psql (run_bench.py --sizes 1000000) | $(seconds "$a") | $(seconds "$b") | $ratio; ${line##*   } |"
