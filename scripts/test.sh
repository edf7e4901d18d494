#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test headless; then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak detection on, its own build folder), and
# a short smoke run of each libFuzzer target over its seed corpus (clang, its own build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# ctest starts the server tests' throwaway PostgreSQL cluster (fixture pg_cluster_start) and
# stops it after them; should ctest itself be stopped, the cluster goes too.
trap 'for b in build build-asan; do bash scripts/pg-test-cluster.sh stop $b/pgtest; done' EXIT
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"

# The sanitized suite: any report from AddressSanitizer, UndefinedBehaviorSanitizer or
# LeakSanitizer fails the test that caused it (suppressions: tests/sanitizers/lsan.supp).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCURVAABC_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# Fuzz smoke: each target runs a fixed number of inputs from its corpus (see tests/fuzz).
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCURVAABC_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)"
