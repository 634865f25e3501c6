#!/usr/bin/env bash
# Initial sync of 5,000 entries from one device to an empty one through penlet-server on loopback,
# and one incremental sync with nothing to do: the C++ engine (bench_sync), then the same calls
# made with @supabase/supabase-js for comparison.
# Usage: bench/sync/run.sh [build folder] (default: the release build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
entries="${BENCH_ENTRIES:-5000}"
server="$build/server/penlet-server"
[ -x "$build/bench/sync/bench_sync" ] && [ -x "$server" ] || {
  echo "build first: cmake --preset release && cmake --build --preset release --target bench_sync" >&2; exit 1; }

"$build/bench/sync/bench_sync" "$entries"
echo

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$server" --listen 127.0.0.1:0 --data "$work/data" --dev --resend-interval 0 >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/server.log" && break; sleep 0.1; done
url="$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.log" | head -1)"
key="$(grep -o 'publishable key: [^ ]*' "$work/server.log" | cut -d' ' -f3)"

# The client the conformance suite installed from its committed lock, else the same install here.
modules=""
for candidate in "$build"/tests/conformance/work/node_modules "$root"/build/*/tests/conformance/work/node_modules; do
  [ -d "$candidate/@supabase/supabase-js" ] && { modules="$candidate"; break; }
done
mkdir -p "$work/node"
cp "$root/bench/sync/sync-supabase.mjs" "$work/node/"
if [ -n "$modules" ]; then
  ln -s "$modules" "$work/node/node_modules"
else
  cp "$root/tests/conformance/package.json" "$root/tests/conformance/package-lock.json" "$work/node/"
  (cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
node "$work/node/sync-supabase.mjs" "$url" "$key" "$work/data" "$entries"
