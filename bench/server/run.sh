#!/usr/bin/env bash
# Load figures for penlet-server on loopback: authenticated selects of one 50-entry page with 64
# connections (p50/p99), version-checked updates per second, and the time from an update's
# response to its realtime delivery with 1 and 500 subscribers of the same user.
# Usage: bench/server/run.sh [path/to/penlet-server] (default: the release build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
server="${1:-$root/build/release/server/penlet-server}"
duration="${BENCH_DURATION:-10s}"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
[ -x "$server" ] || { echo "no server binary at $server (cmake --preset release && cmake --build --preset release --target penlet-server)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$server" --listen 127.0.0.1:0 --data "$work/data" --dev --otp-rate-limit 1000 >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/server.log" && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.log" | head -1)"
key="$(grep -o 'publishable key: [^ ]*' "$work/server.log" | cut -d' ' -f3)"

# The websocket client comes from the conformance suite's pinned packages.
mkdir -p "$work/node"
cp "$root/tests/conformance/package.json" "$root/tests/conformance/package-lock.json" "$root"/bench/server/*.mjs "$work/node/"
(cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

setup="$(node "$work/node/setup.mjs" "$url" "$key" "$work/data" 1000 8)"
export BENCH_KEY="$key"
export BENCH_TOKEN="$(node -e 'console.log(JSON.parse(process.argv[1]).token)' "$setup")"
export BENCH_USER="$(node -e 'console.log(JSON.parse(process.argv[1]).userId)' "$setup")"
export BENCH_IDS="$(node -e 'console.log(JSON.parse(process.argv[1]).updateIds.join(","))' "$setup")"
first_id="${BENCH_IDS%%,*}"

echo "== selects: one page of 50 entries, 64 connections, $duration"
wrk -t2 -c64 -d"$duration" -s "$root/bench/server/select.lua" "$url" | grep RESULT
echo "== version-checked updates: 8 connections, one entry each, $duration"
wrk -t8 -c8 -d"$duration" -s "$root/bench/server/update.lua" "$url" | grep RESULT
echo "== realtime delivery after the update's response"
last_id="${BENCH_IDS##*,}"
node "$work/node/realtime-latency.mjs" "$url" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" 1 200
node "$work/node/realtime-latency.mjs" "$url" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" 500 50
: "$first_id"
