#!/usr/bin/env bash
# The reference engine under a flood of idle connections (FLOOD, default 20,000): how long one
# well-behaved request takes beside them, and how long silent or slow connections are kept; the
# engine gets ENGINE_FILES descriptors (default 8,192).
set -euo pipefail
cd "$(dirname "$0")/../.."
node bench/engine-flood/flood.mjs
