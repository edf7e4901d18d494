#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# ctest starts the server tests' throwaway PostgreSQL cluster (fixture pg_cluster_start) and
# stops it after them; should ctest itself be stopped, the cluster goes too.
trap 'bash scripts/pg-test-cluster.sh stop build/pgtest' EXIT
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
