#!/usr/bin/env bash
# Sets the machine up, builds, and starts the program.
# Usage: scripts/run.sh [arguments passed to the program]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"
# The program and its content only: the tests are scripts/test.sh's.
PLINTH_BUILD_TARGET=grave-runner plinth_build "$ROOT/build"
exec "$ROOT/build/game/grave-runner" "$@"
