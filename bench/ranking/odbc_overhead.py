#!/usr/bin/env python3
"""The module's overhead on PostgreSQL: the supplier ranking through the module (curvaabc
--odbc: translation, parameters bound through ODBC, rows fetched in blocks) against the same
statement, as the server received it from the module, run directly with psql.

It starts a throwaway PostgreSQL 15 cluster (Unix socket in a temporary folder, stopped
afterwards), creates the host database with hostdb-create --odbc, fills it with hostdb-fill's
demo data (generated in a folder and loaded with COPY, which is much faster than the driver),
runs curvaabc --odbc once with statement logging to learn the exact text and parameters the
server got, then times both several times (whole client commands: connect, ranking, every row
read and written as CSV) as interleaved pairs after a warm-up run of each, and prints the
medians and the module's overhead, the median of the pairs' ratios.

    python3 bench/ranking/odbc_overhead.py --build BUILD_DIR [--items 1000000] [--runs 5]

To time the two commands with another tool (hyperfine, say), prepare them and keep the cluster:

    python3 bench/ranking/odbc_overhead.py --build BUILD_DIR --keep /tmp/odbcbench
    hyperfine -w1 -r5 /tmp/odbcbench/module.sh /tmp/odbcbench/direct.sh
    python3 bench/ranking/odbc_overhead.py --stop /tmp/odbcbench

Needs the Debian packages postgresql (15) and odbc-postgresql. Not part of CI.
"""

import argparse
import glob
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PG_BIN = Path("/usr/lib/postgresql/15/bin")
YEAR = 2025


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build")
    ap.add_argument("--keep", help="prepare in this new folder, write module.sh and direct.sh, keep the cluster")
    ap.add_argument("--stop", help="stop the cluster kept in this folder and remove it")
    ap.add_argument("--items", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    as_pg = ["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else []
    if args.stop:
        stop(as_pg, Path(args.stop))
        return
    if not args.build:
        sys.exit("--build is needed")
    build = Path(args.build).resolve()
    driver = (glob.glob("/usr/lib/*/odbc/psqlodbcw.so") or [None])[0]
    if not driver or not PG_BIN.exists():
        sys.exit("needs postgresql 15 and odbc-postgresql")

    if args.keep:
        work = Path(args.keep)
        work.mkdir()
    else:
        work = Path(tempfile.mkdtemp(prefix="curvaabc-odbcbench."))
    if as_pg:
        shutil.chown(work, "postgres")
    os.chmod(work, 0o755)
    data = work / "data"
    try:
        run(as_pg + [str(PG_BIN / "initdb"), "-D", str(data), "-U", "curvaabc", "--auth=trust",
                     "--encoding=UTF8", "--locale=C"], stdout=subprocess.DEVNULL)
        run(as_pg + [str(PG_BIN / "pg_ctl"), "-D", str(data), "-l", str(work / "server.log"), "-w", "-o",
                     f"-c listen_addresses='' -k {work} -c fsync=off -c shared_buffers=512MB -c work_mem=256MB",
                     "start"], stdout=subprocess.DEVNULL)
        run(as_pg + [str(PG_BIN / "createdb"), "-h", str(work), "-U", "curvaabc", "erp"])
        conn = (f"Driver={driver};Servername={work};Port=5432;Database=erp;UID=curvaabc;"
                "UseDeclareFetch=1;Fetch=5000")
        run([str(build / "tools/hostdb/hostdb-create"), "--odbc", conn], stdout=subprocess.DEVNULL)
        psql = [str(PG_BIN / "psql"), "-h", str(work), "-U", "curvaabc", "-d", "erp", "-q", "-X"]
        t = time.perf_counter()
        fill(build, work, psql, args.items)
        print(f"filled in {time.perf_counter() - t:.1f} s")
        # the demo data's rights are ORVIX's: the benchmark logs in as ORVIX
        run(psql + ["-c", "CREATE ROLE orvix LOGIN; GRANT USAGE ON SCHEMA orvix, orvix_fis, orvix_mat TO orvix;"
                    " GRANT SELECT ON ALL TABLES IN SCHEMA orvix, orvix_fis, orvix_mat TO orvix;",
                    "-c", "VACUUM ANALYZE"])
        conn = conn.replace("UID=curvaabc", "UID=orvix")
        psql = [a if a != "curvaabc" else "orvix" for a in psql]
        csv = work / "module.csv"
        module = [str(build / "tools/curvaabc/curvaabc"), "--odbc", conn, "--company", "0",
                  "--from", f"{YEAR}-01-01", "--to", f"{YEAR}-12-31", "--a", "80", "--b", "95", "--network",
                  "--csv", str(csv)]
        log = work / "server.log"
        # the server logs the one run that tells what the module sent it
        def logging(on):
            run([str(PG_BIN / "psql"), "-h", str(work), "-U", "curvaabc", "-d", "erp", "-q", "-X",
                 "-c", f"ALTER SYSTEM SET log_min_duration_statement = {0 if on else -1}", "-c", "SELECT pg_reload_conf()"],
                stdout=subprocess.DEVNULL)
            time.sleep(0.5)
        logging(True)
        before = log.stat().st_size
        run(module, stdout=subprocess.DEVNULL)
        logging(False)
        text = log.read_text(errors="replace")[before:]
        # the ranking as the server got it: its text and the values of its parameters
        # psqlODBC with UseDeclareFetch puts the values into the text itself and declares a
        # cursor; without it the server gets the parameters apart
        m = re.search(r"cursor with hold for (SELECT /\*8604\*/.*?)\s*;\s*fetch \d+ in ", text, re.S)
        if m:
            direct = m.group(1)
        else:
            m = re.search(r"execute [^:]*: (SELECT /\*8604\*/.*?)\n(?:\S.*?DETAIL:\s+parameters: (.*?)\n)", text, re.S)
            if not m:
                (Path("/tmp") / "odbcbench-server.log").write_text(text)
                sys.exit("the ranking statement was not found in the server's log (copied to /tmp/odbcbench-server.log)")
            statement, params = m.group(1), m.group(2)
            values = dict(re.findall(r"\$(\d+) = '([^']*)'", params))

            def literal(match):
                v = values[match.group(1)]
                return f"'{v}'::timestamp" if "-" in v[1:] else f"{v}::float8"
            direct = re.sub(r"\$(\d+)", literal, statement)
        (work / "direct.sql").write_text(f"COPY (\n{direct}\n) TO STDOUT WITH (FORMAT csv, HEADER)\n")
        run(["chmod", "a+r", str(work / "direct.sql")])
        direct_cmd = psql + ["-f", str(work / "direct.sql"), "-o", str(work / "direct.csv")]
        run(["sh", "-c", f": > {work}/server.log"])
        if args.keep:
            for name, cmd in (("module.sh", module), ("direct.sh", direct_cmd)):
                (work / name).write_text("#!/bin/sh\nexec " + " ".join(shlex.quote(a) for a in cmd) + " >/dev/null\n")
                os.chmod(work / name, 0o755)
            print(f"prepared in {work}: module.sh, direct.sh")
            return

        def timed(cmd):
            t = time.perf_counter()
            run(cmd, stdout=subprocess.DEVNULL)
            return time.perf_counter() - t

        # both warmed once, then interleaved pairs (which goes first alternating): the overhead
        # is the median of the pairs' ratios, which a change in the machine's load reaches alike
        timed(module)
        timed(direct_cmd)
        m_times, p_times = [], []
        for i in range(args.runs):
            for cmd, times in ((module, m_times), (direct_cmd, p_times))[:: 1 if i % 2 == 0 else -1]:
                times.append(timed(cmd))
        ratios = [m / p for m, p in zip(m_times, p_times)]
        m_time, p_time = statistics.median(m_times), statistics.median(p_times)
        rows_m = sum(1 for _ in open(csv)) - 1
        rows_p = sum(1 for _ in open(work / "direct.csv")) - 1
        print(f"items {args.items}: rows module {rows_m}, psql {rows_p}")
        print(f"module (curvaabc --odbc)  median {m_time * 1000:8.1f} ms")
        print(f"psql, same statement      median {p_time * 1000:8.1f} ms")
        print(f"module overhead           {100 * (statistics.median(ratios) - 1):+.1f} % (median of {args.runs} pairs;"
              f" lowest {100 * (min(ratios) - 1):+.1f} %, highest {100 * (max(ratios) - 1):+.1f} %)")
    except BaseException:
        stop(as_pg, work)
        raise
    if not args.keep:
        stop(as_pg, work)


# The tables with data of their own, as hostdb-fill --odbc copies them.
TABLES = ["orvix.USUARIO_EMPRESA", "orvix.USUARIO_FORMULARIO", "orvix_fis.EMPRESA",
          "orvix_fis.INCONSISTENCIA_DETECTADA", "orvix_fis.INCONSISTENCIA_CONTABILIZACAO",
          "orvix_mat.FORNECEDOR", "orvix_mat.ORDEM_COMPRA", "orvix_mat.ITEM_COMPRA"]


def fill(build, work, psql, items):
    """The demo data of hostdb-fill, generated in a folder and loaded with COPY: hostdb-fill
    --odbc sends the same rows through the driver, which takes long at a million items."""
    folder = work / "folder"
    run([str(build / "tools/hostdb/hostdb-create"), str(folder)], stdout=subprocess.DEVNULL)
    run([str(build / "tools/hostdb/hostdb-fill"), str(folder), "--items", str(items)], stdout=subprocess.DEVNULL)
    for table in TABLES:
        schema, name = table.split(".")
        db = folder / f"{schema}.db"
        if not db.exists():
            db = folder / f"{schema.upper()}.db"
        columns = subprocess.run(["sqlite3", str(db), f"SELECT name FROM pragma_table_info('{name}')"],
                                 check=True, capture_output=True, text=True).stdout.split()
        # sqlite3 writes a null as an empty field and an empty text as "", as COPY reads them
        dump = subprocess.Popen(["sqlite3", "-csv", str(db), f"SELECT * FROM {name}"], stdout=subprocess.PIPE)
        run(psql + ["-c", f"\\copy {table.lower()} ({', '.join(c.lower() for c in columns)}) from pstdin csv"],
            stdin=dump.stdout)
        dump.stdout.close()
        if dump.wait() != 0:
            sys.exit(f"sqlite3 could not read {table}")
    shutil.rmtree(folder)


def stop(as_pg, work):
    subprocess.run(as_pg + [str(PG_BIN / "pg_ctl"), "-D", str(work / "data"), "-m", "immediate", "stop"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
