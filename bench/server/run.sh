#!/usr/bin/env bash
# Load figures for penlet-server on loopback, for each store in one run: authenticated selects of one
# 50-entry page with 64 connections (p50/p99), version-checked updates per second, and the time from
# an update's response to its realtime delivery with 1 and 500 subscribers of the same user.
#   sqlite     one server on its SQLite file
#   postgres   one server on PostgreSQL (a private cluster, tests/server/support/pg-cluster)
#   postgres2  two servers on that database: selects spread over both, updates through both, and the
#              realtime subscribers on the server that did not take the update
# Usage: bench/server/run.sh [path/to/penlet-server]   (BENCH_STORES="sqlite postgres postgres2",
#        BENCH_DATABASE_POOL=N: PostgreSQL connections per server, default the server's own,
#        BENCH_SERVER_CPU=0.5: each server capped at that many cores, as if on a small machine of its
#        own, so that the servers and not the shared cores limit the figures; needs the cgroup cpu
#        controller and root)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
server="${1:-$root/build/release/server/penlet-server}"
duration="${BENCH_DURATION:-10s}"
stores="${BENCH_STORES:-sqlite postgres postgres2}"
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
[ -x "$server" ] || { echo "no server binary at $server (cmake --preset release && cmake --build --preset release --target penlet-server)" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
groups=()
pg_state="$work/pg"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  for g in "${groups[@]}"; do rmdir "$g" 2>/dev/null || true; done
  [ -d "$pg_state" ] && "$root/tests/server/support/pg-cluster" stop "$pg_state" || true
  rm -rf "$work"
}
trap cleanup EXIT

# The websocket client comes from the conformance suite's pinned packages.
mkdir -p "$work/node"
cp "$root/tests/conformance/package.json" "$root/tests/conformance/package-lock.json" "$root"/bench/server/*.mjs "$work/node/"
(cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

# start_server NAME DATA_DIR [ARGS...]: starts one server; sets url_NAME.
start_server() {
  local name=$1 data=$2; shift 2
  "$server" --listen 127.0.0.1:0 --data "$data" --dev --otp-rate-limit 1000 "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  [ -n "${BENCH_SERVER_CPU:-}" ] && cap_cpu "$name" $!
  for _ in $(seq 100); do grep -q 'listening on' "$work/$name.log" && break; sleep 0.1; done
  printf -v "url_$name" '%s' "$(grep -o 'http://127.0.0.1:[0-9]*' "$work/$name.log" | head -1)"
  key="$(grep -o 'publishable key: [^ ]*' "$work/$name.log" | cut -d' ' -f3)"
}

# cap_cpu NAME PID: the process (and its threads) may use BENCH_SERVER_CPU cores at most.
cap_cpu() {
  local group=/sys/fs/cgroup/cpu/penlet-bench-$1-$$
  mkdir -p "$group"
  groups+=("$group")
  echo 100000 >"$group/cpu.cfs_period_us"
  awk -v c="$BENCH_SERVER_CPU" 'BEGIN { printf "%d\n", c * 100000 }' >"$group/cpu.cfs_quota_us"
  echo "$2" >"$group/cgroup.procs"
}

stop_servers() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  pids=()
}

postgres_url() {
  [ -f "$pg_state/socket" ] || "$root/tests/server/support/pg-cluster" start "$pg_state"
  local socket db=bench_$1
  socket=$(cat "$pg_state/socket")
  psql -q -h "$socket" -U penlet -d postgres -c "CREATE DATABASE $db" >/dev/null
  echo "postgresql:///$db?host=$socket&user=penlet"
}

# The rows were loaded a moment ago; autovacuum would gather their statistics within a minute. Until
# then the planner takes the table for nearly empty and sorts the user's rows for every page instead
# of reading the (user_id, updated_at) index in order.
analyze_postgres() {
  psql -q -h "$(cat "$pg_state/socket")" -U penlet -d "bench_$1" -c "ANALYZE" >/dev/null
}

pool=()
[ -n "${BENCH_DATABASE_POOL:-}" ] && pool=(--database-pool "$BENCH_DATABASE_POOL")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); PostgreSQL pool per server: ${BENCH_DATABASE_POOL:-default (8)}${BENCH_SERVER_CPU:+; each server capped at $BENCH_SERVER_CPU cores}"

for store in $stores; do
  data="$work/data-$store"
  mkdir -p "$data"
  url_b=""
  case $store in
  sqlite) start_server a "$data" ;;
  postgres) start_server a "$data" --database "$(postgres_url one)" "${pool[@]}" ;;
  postgres2)
    db="$(postgres_url two)"
    start_server a "$data" --database "$db" "${pool[@]}"
    mkdir -p "$data-b"
    start_server b "$data-b" --database "$db" "${pool[@]}"
    ;;
  *) echo "unknown store $store" >&2; exit 2 ;;
  esac

  setup="$(node "$work/node/setup.mjs" "$url_a" "$key" "$data" 1000 8)"
  case $store in postgres) analyze_postgres one ;; postgres2) analyze_postgres two ;; esac
  export BENCH_KEY="$key"
  export BENCH_TOKEN="$(node -e 'console.log(JSON.parse(process.argv[1]).token)' "$setup")"
  export BENCH_USER="$(node -e 'console.log(JSON.parse(process.argv[1]).userId)' "$setup")"
  export BENCH_IDS="$(node -e 'console.log(JSON.parse(process.argv[1]).updateIds.join(","))' "$setup")"
  last_id="${BENCH_IDS##*,}"

  echo "== $store"
  if [ -z "$url_b" ]; then
    echo "selects: one page of 50 entries, 64 connections, $duration"
    wrk -t2 -c64 -d"$duration" -s "$root/bench/server/select.lua" "$url_a" | grep RESULT
    echo "version-checked updates: 8 connections, one entry each, $duration"
    wrk -t8 -c8 -d"$duration" -s "$root/bench/server/update.lua" "$url_a" | grep RESULT
    rt_url="$url_a"
  else
    echo "selects: one page of 50 entries, 32 connections to each server, $duration (add the two rates)"
    # (by its process id: job %1 would be the first server, and waiting for it never ends)
    wrk -t1 -c32 -d"$duration" -s "$root/bench/server/select.lua" "$url_a" | grep RESULT | sed 's/^/server a: /' &
    other=$!
    wrk -t1 -c32 -d"$duration" -s "$root/bench/server/select.lua" "$url_b" | grep RESULT | sed 's/^/server b: /'
    wait "$other" || true
    echo "version-checked updates: 4 connections to each server, one entry each, $duration"
    wrk -t4 -c4 -d"$duration" -s "$root/bench/server/update.lua" "$url_a" | grep RESULT | sed 's/^/server a: /' &
    other=$!
    BENCH_UPDATE_OFFSET=4 wrk -t4 -c4 -d"$duration" -s "$root/bench/server/update.lua" "$url_b" | grep RESULT | sed 's/^/server b: /'
    wait "$other" || true
    rt_url="$url_b"
  fi
  echo "realtime delivery after the update's response (subscribers on ${rt_url##*:}, updates through ${url_a##*:})"
  node "$work/node/realtime-latency.mjs" "$url_a" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" 1 200 "$rt_url"
  node "$work/node/realtime-latency.mjs" "$url_a" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" 500 50 "$rt_url"
  stop_servers
done
