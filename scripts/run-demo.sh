#!/usr/bin/env bash
# Sets the machine up, builds, and runs the module's main job on the embedded demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
echo "Build ready in ./build."
