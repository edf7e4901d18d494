#!/usr/bin/env python3
"""Supplier ranking: embedded host database against PostgreSQL 15 on the same data.

For each size (order items) it creates and fills a host database, copies the same rows into a
throwaway PostgreSQL cluster (Unix socket in a temporary folder, stopped afterwards), runs the
ranking on both several times, prints the median wall time of each complete client command
(open or connect, ranking, rows written as CSV) and the ratio embedded / PostgreSQL, and checks
that both engines return the same rows. The server's tables are analysed and both commands run
once untimed before the clock starts; then the two run as interleaved pairs (which goes first
alternates), and the ratio is the median of the pairs' ratios, so that a change in the machine's
load reaches both sides of a pair alike.

    python3 bench/ranking/run_bench.py --build BUILD_DIR [--sizes 10000 100000 1000000] [--runs 5]

Needs the Debian package postgresql (15). Not part of CI.
"""

import argparse
import csv
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
from decimal import Decimal, InvalidOperation
from pathlib import Path

HERE = Path(__file__).resolve().parent
PG_BIN = Path("/usr/lib/postgresql/15/bin")
YEAR = 2025
PARAMS = {"A": "80", "B": "95", "CONSIDERAR_REDE": "1", "CODIGO_EMPRESA": "0",
          "DATA_INICIAL": f"{YEAR}-01-01", "DATA_FINAL": f"{YEAR}-12-31"}

TABLES = [
    ("orvix.db", "USUARIO_EMPRESA", "orvix.usuario_empresa", "USUARIO, CODIGO_EMPRESA"),
    ("orvix_fis.db", "EMPRESA", "orvix_fis.empresa", "CODIGO_EMPRESA, RAZAO_SOCIAL"),
    ("orvix_mat.db", "FORNECEDOR", "orvix_mat.fornecedor",
     "CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ, CIDADE, UF, FONE"),
    ("orvix_mat.db", "ORDEM_COMPRA", "orvix_mat.ordem_compra",
     "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_CRIACAO, "
     "APROVADO, DATA_APROVADO, VALOR_TOTAL, ENVIADA, ANO_PROCESSO, NUMERO_PROCESSO, PREVISAO_ENTREGA, "
     "USUARIO_CRIACAO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO"),
    ("orvix_mat.db", "ITEM_COMPRA", "orvix_mat.item_compra",
     "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL"),
]


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


class Postgres:
    """A throwaway cluster listening only on a Unix socket inside `work`."""

    def __init__(self, work: Path):
        self.work = work
        self.data = work / "pgdata"
        self.sock = work / "pgsock"
        self.as_pg = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []

    def start(self):
        self.sock.mkdir()
        if self.as_pg:
            os.chmod(self.work, 0o755)
            shutil.chown(self.sock, "postgres")
            self.data.mkdir()
            shutil.chown(self.data, "postgres")
        run(self.as_pg + [str(PG_BIN / "initdb"), "-D", str(self.data), "-U", "orvix", "--auth=trust",
                          "--no-sync", "-E", "UTF8", "--locale=C"], stdout=subprocess.DEVNULL)
        opts = (f"-k {self.sock} -c listen_addresses='' -c shared_buffers=1GB -c work_mem=256MB "
                "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
        run(self.as_pg + [str(PG_BIN / "pg_ctl"), "-D", str(self.data), "-o", opts, "-w",
                          "-l", str(self.data / "server.log"), "start"], stdout=subprocess.DEVNULL)

    def stop(self):
        if (self.data / "postmaster.pid").exists():
            subprocess.run(self.as_pg + [str(PG_BIN / "pg_ctl"), "-D", str(self.data), "-m", "fast", "-w", "stop"],
                           stdout=subprocess.DEVNULL)

    def psql(self, db, *args, **kw):
        return run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", str(self.sock), "-U", "orvix", "-d", db,
                    *args], **kw)


def load(pg: Postgres, db: str, folder: Path, work: Path):
    pg.psql("postgres", "-c", f"CREATE DATABASE {db}")
    pg.psql(db, "-f", str(HERE / "schema_postgres.sql"))
    for file, table, target, columns in TABLES:
        dump = work / f"{db}_{table}.csv"
        con = sqlite3.connect(folder / file)
        with open(dump, "w", newline="") as out:
            w = csv.writer(out)
            for row in con.execute(f"SELECT {columns} FROM {table}"):
                w.writerow(["" if v is None else v for v in row])
        con.close()
        pg.psql(db, "-c", f"\\copy {target} ({columns}) FROM '{dump}' WITH (FORMAT csv)")
        dump.unlink()
    pg.psql(db, "-f", str(HERE / "indexes_postgres.sql"))
    # statistics and a settled visibility map before anything is timed, as on a server in use
    pg.psql(db, "-c", "VACUUM ANALYZE")


def timed_once(cmd):
    t = time.perf_counter()
    run(cmd, stdout=subprocess.DEVNULL)
    return time.perf_counter() - t


def timed_pairs(first, second, runs):
    """Medians of each command and the ratios first / second of the interleaved pairs."""
    for cmd in (first, second):
        run(cmd, stdout=subprocess.DEVNULL)  # warms the page caches and the server's plans
    a, b = [], []
    for i in range(runs):
        if i % 2 == 0:
            a.append(timed_once(first))
            b.append(timed_once(second))
        else:
            b.append(timed_once(second))
            a.append(timed_once(first))
    return statistics.median(a), statistics.median(b), [x / y for x, y in zip(a, b)]


def rows(path: Path):
    def norm(v):
        if v == "":
            return None
        try:
            return Decimal(v).normalize()
        except InvalidOperation:
            return v
    with open(path, newline="", encoding="utf-8") as f:
        r = csv.reader(f)
        header = [h.upper() for h in next(r)]
        return header, [tuple(norm(v) for v in row) for row in r]


def compare(sqlite_csv: Path, pg_csv: Path):
    h1, r1 = rows(sqlite_csv)
    h2, r2 = rows(pg_csv)
    if h1 != h2:
        return f"columns differ: {h1} / {h2}"
    if len(r1) != len(r2):
        return f"row counts differ: {len(r1)} / {len(r2)}"
    totals = [r[2] for r in r1]
    ties = len(totals) != len(set(totals))
    # equal totals come in no fixed order and so do their running sums: compare in order when
    # there are none, by supplier otherwise, leaving the running sum and class out
    if ties:
        r1 = sorted((r[:5] for r in r1), key=lambda r: str(r[0]))
        r2 = sorted((r[:5] for r in r2), key=lambda r: str(r[0]))
    diff = [i for i, (a, b) in enumerate(zip(r1, r2)) if a != b]
    if diff:
        i = diff[0]
        return f"{len(diff)} rows differ, first: {r1[i]} / {r2[i]}"
    return "same rows" + (" (equal totals present: order-free comparison)" if ties else "")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True, type=Path, help="the CMake build folder")
    ap.add_argument("--sizes", nargs="+", type=int, default=[10_000, 100_000, 1_000_000])
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    build = args.build.resolve()
    tools = {name: build / "tools" / sub / name
             for sub, name in (("hostdb", "hostdb-create"), ("hostdb", "hostdb-fill"), ("curvaabc", "curvaabc"))}
    for t in tools.values():
        if not t.exists():
            sys.exit(f"missing {t}: build the targets hostdb-create, hostdb-fill and curvaabc_cli first")

    work = Path(tempfile.mkdtemp(prefix="ranking-bench-"))
    pg = Postgres(work)
    results = []
    try:
        pg.start()
        for size in args.sizes:
            folder = work / f"host{size}"
            run([str(tools["hostdb-create"]), str(folder)], stdout=subprocess.DEVNULL)
            run([str(tools["hostdb-fill"]), str(folder), "--items", str(size), "--seed", "42", "--year", str(YEAR)],
                stdout=subprocess.DEVNULL)
            db = f"host{size}"
            load(pg, db, folder, work)
            # the PostgreSQL files belong to the postgres user when run as root
            os.chmod(work, 0o755)

            sqlite_csv, pg_csv = work / f"sqlite{size}.csv", work / f"pg{size}.csv"
            embedded = [str(tools["curvaabc"]), "--database", str(folder), "--company", PARAMS["CODIGO_EMPRESA"],
                        "--from", PARAMS["DATA_INICIAL"], "--to", PARAMS["DATA_FINAL"], "--a", PARAMS["A"],
                        "--b", PARAMS["B"], "--network", "--csv", str(sqlite_csv)]
            postgres = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", str(pg.sock), "-U", "orvix", "-d", db,
                        "--csv", "-o", str(pg_csv), "-f", str(HERE / "ranking_postgres.sql")]
            for k, v in PARAMS.items():
                postgres[1:1] = ["-v", f"{k}={v}"]
            t_sqlite, t_pg, ratios = timed_pairs(embedded, postgres, args.runs)
            ratio = statistics.median(ratios)
            verdict = compare(sqlite_csv, pg_csv)
            results.append((size, t_sqlite, t_pg, ratio, verdict))
            print(f"{size:>9} items: embedded {t_sqlite * 1000:8.1f} ms   PostgreSQL {t_pg * 1000:8.1f} ms   "
                  f"ratio {ratio:5.2f} (min {min(ratios):.2f}, max {max(ratios):.2f}, {len(ratios)} pairs)   {verdict}",
                  flush=True)
    finally:
        pg.stop()
        shutil.rmtree(work, ignore_errors=True)

    # linear growth shows as a flat time per thousand items
    print("\n    items  embedded ms  postgres ms  ratio  embedded ms/1000 items")
    for size, a, b, ratio, _ in results:
        print(f"{size:>9}  {a * 1000:11.1f}  {b * 1000:11.1f}  {ratio:5.2f}  {a * 1e6 / size:10.2f}")


if __name__ == "__main__":
    main()
