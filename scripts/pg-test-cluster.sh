#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the server tests: initdb in a temporary folder, a Unix
# socket in that folder and no TCP port. The ODBC driver is named by its library in a DSN-less
# connection string, so the machine's ODBC files stay untouched.
#
#   pg-test-cluster.sh start STATE_DIR   starts it; writes STATE_DIR/odbc.conn (the connection
#                                        string) and STATE_DIR/dir (the cluster's folder)
#   pg-test-cluster.sh stop STATE_DIR    stops it and removes its folder
#
# initdb and postgres refuse to run as root: as root the cluster runs as the user "postgres"
# (created by the postgresql package), and its folder lives under /tmp so that user reaches it.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state folder}
mkdir -p "$state"

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  [ -f "$state/dir" ] || return 0
  local dir
  dir=$(cat "$state/dir")
  if [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  rm -f "$state/dir" "$state/odbc.conn"
}

bin=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)
if [ -z "$bin" ]; then
  echo "PostgreSQL 15 is not installed (package postgresql): the server tests cannot run" >&2
  exit 1
fi

case "$action" in
stop)
  stop
  ;;
start)
  stop
  driver=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -n1 || true)
  if [ -z "$driver" ]; then
    echo "The PostgreSQL ODBC driver is not installed (package odbc-postgresql)" >&2
    exit 1
  fi
  dir=$(mktemp -d /tmp/curvaabc-pg.XXXXXX)
  echo "$dir" >"$state/dir"
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  # C collation: text sorts in binary order, as the module's company list expects
  as_owner "$bin/initdb" -D "$dir/data" -U curvaabc --auth=trust --encoding=UTF8 --locale=C \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; stop; exit 1; }
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses='' -k $dir -c fsync=off -c full_page_writes=off -c max_connections=40" start >/dev/null; then
    cat "$dir/server.log" >&2 || true
    stop
    exit 1
  fi
  as_owner "$bin/createdb" -h "$dir" -U curvaabc curvaabc
  printf 'Driver=%s;Servername=%s;Port=5432;Database=curvaabc;UID=curvaabc;UseDeclareFetch=1;Fetch=2000\n' \
    "$driver" "$dir" >"$state/odbc.conn"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
