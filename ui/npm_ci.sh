#!/usr/bin/env bash
# Installs the interface's npm packages from the lock file when node_modules is
# missing or older than it, then touches STAMP. Quiet unless npm fails.
set -euo pipefail
cd "$(dirname "$0")"
stamp=$1
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
touch "$stamp"
