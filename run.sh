#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quib with the given arguments.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/setup.sh
exec ./build/bin/quib "$@"
