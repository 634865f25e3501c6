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
#        bench/server/run.sh --smoke BUILD   (the test pass: every part once for a second on a few rows,
#        with BUILD's server; the figures mean nothing, but a failed request fails the run. The
#        PostgreSQL stores run on the cluster that PENLET_TEST_PG names, as the server tests' do, and
#        are skipped without one. Exit 77 when the websocket client cannot be installed.)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
smoke=""
if [ "${1:-}" = --smoke ]; then
  smoke="$(cd "${2:?usage: run.sh --smoke BUILD}" && pwd)"
  set -- "$smoke/server/penlet-server"
fi
server="${1:-$root/build/release/server/penlet-server}"
duration="${BENCH_DURATION:-10s}"
stores="${BENCH_STORES:-sqlite postgres postgres2}"
entries=1000 rt_rounds=200 rt_crowd=500 rt_crowd_rounds=50 wrk_options=()
if [ -n "$smoke" ]; then
  duration=1s entries=60 rt_rounds=5 rt_crowd=20 rt_crowd_rounds=5
  # A loaded machine must not turn slow answers into failed ones: only refusals fail a smoke run.
  wrk_options=(--timeout 30s)
  if [ -z "${PENLET_TEST_PG:-}" ]; then
    echo "no test PostgreSQL (PENLET_TEST_PG): the PostgreSQL stores are skipped"
    stores=sqlite
  fi
fi
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/install-deps" >&2; exit 1; }
[ -x "$server" ] || { echo "no server binary at $server (cmake --preset release && cmake --build --preset release --target penlet-server)" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
groups=()
pg_state="$work/pg"
# A smoke run borrows the server tests' running cluster and leaves it to them.
[ -n "$smoke" ] && [ -n "${PENLET_TEST_PG:-}" ] && pg_state="$PENLET_TEST_PG"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  for g in "${groups[@]}"; do rmdir "$g" 2>/dev/null || true; done
  [ "$pg_state" = "$work/pg" ] && [ -d "$pg_state" ] && "$root/tests/server/support/pg-cluster" stop "$pg_state" || true
  rm -rf "$work"
}
trap cleanup EXIT

# The websocket client comes from the conformance suite's pinned packages: those its run installed
# in BUILD, else the same install here.
mkdir -p "$work/node"
cp "$root"/bench/server/*.mjs "$work/node/"
if [ -n "$smoke" ] && [ -d "$smoke/tests/conformance/work/node_modules/ws" ]; then
  ln -s "$smoke/tests/conformance/work/node_modules" "$work/node/node_modules"
else
  cp "$root/tests/conformance/package.json" "$root/tests/conformance/package-lock.json" "$work/node/"
  if ! (cd "$work/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null); then
    [ -n "$smoke" ] && ! npm ping >/dev/null 2>&1 && { echo "SKIPPED: npm cannot reach its registry"; exit 77; }
    exit 1
  fi
fi

# wrk's RESULT line. A smoke run fails when a request failed: a bench measuring refusals has rotted.
result() {
  local line
  line="$(grep RESULT)" || { echo "wrk printed no result" >&2; return 1; }
  echo "$line"
  [ -z "$smoke" ] || [[ $line == *" errors=0" ]] || { echo "requests failed" >&2; return 1; }
}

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

# postgres_url NAME: a new database for one store, named for this run too (a borrowed cluster may
# hold an earlier run's).
postgres_url() {
  if [ ! -f "$pg_state/socket" ]; then
    [ "$pg_state" = "$work/pg" ] || { echo "PENLET_TEST_PG is set but no test PostgreSQL runs" >&2; return 1; }
    "$root/tests/server/support/pg-cluster" start "$pg_state"
  fi
  local socket db=bench_$1_$$
  socket=$(cat "$pg_state/socket")
  psql -q -h "$socket" -U penlet -d postgres -c "CREATE DATABASE $db" >/dev/null
  echo "postgresql:///$db?host=$socket&user=penlet"
}

# The rows were loaded a moment ago; autovacuum would gather their statistics within a minute. Until
# then the planner takes the table for nearly empty and sorts the user's rows for every page instead
# of reading the (user_id, updated_at) index in order.
analyze_postgres() {
  psql -q -h "$(cat "$pg_state/socket")" -U penlet -d "bench_$1_$$" -c "ANALYZE" >/dev/null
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
  postgres)
    db="$(postgres_url one)"
    start_server a "$data" --database "$db" "${pool[@]}"
    ;;
  postgres2)
    db="$(postgres_url two)"
    start_server a "$data" --database "$db" "${pool[@]}"
    mkdir -p "$data-b"
    start_server b "$data-b" --database "$db" "${pool[@]}"
    ;;
  *) echo "unknown store $store" >&2; exit 2 ;;
  esac

  setup="$(node "$work/node/setup.mjs" "$url_a" "$key" "$data" "$entries" 8)"
  case $store in postgres) analyze_postgres one ;; postgres2) analyze_postgres two ;; esac
  export BENCH_KEY="$key"
  export BENCH_TOKEN="$(node -e 'console.log(JSON.parse(process.argv[1]).token)' "$setup")"
  export BENCH_USER="$(node -e 'console.log(JSON.parse(process.argv[1]).userId)' "$setup")"
  export BENCH_IDS="$(node -e 'console.log(JSON.parse(process.argv[1]).updateIds.join(","))' "$setup")"
  last_id="${BENCH_IDS##*,}"

  echo "== $store"
  if [ -z "$url_b" ]; then
    echo "selects: one page of 50 entries, 64 connections, $duration"
    wrk "${wrk_options[@]}" -t2 -c64 -d"$duration" -s "$root/bench/server/select.lua" "$url_a" | result
    echo "version-checked updates: 8 connections, one entry each, $duration"
    wrk "${wrk_options[@]}" -t8 -c8 -d"$duration" -s "$root/bench/server/update.lua" "$url_a" | result
    rt_url="$url_a"
  else
    echo "selects: one page of 50 entries, 32 connections to each server, $duration (add the two rates)"
    # (by its process id: job %1 would be the first server, and waiting for it never ends)
    wrk "${wrk_options[@]}" -t1 -c32 -d"$duration" -s "$root/bench/server/select.lua" "$url_a" | result | sed 's/^/server a: /' &
    other=$!
    wrk "${wrk_options[@]}" -t1 -c32 -d"$duration" -s "$root/bench/server/select.lua" "$url_b" | result | sed 's/^/server b: /'
    wait "$other"
    echo "version-checked updates: 4 connections to each server, one entry each, $duration"
    wrk "${wrk_options[@]}" -t4 -c4 -d"$duration" -s "$root/bench/server/update.lua" "$url_a" | result | sed 's/^/server a: /' &
    other=$!
    BENCH_UPDATE_OFFSET=4 wrk "${wrk_options[@]}" -t4 -c4 -d"$duration" -s "$root/bench/server/update.lua" "$url_b" | result | sed 's/^/server b: /'
    wait "$other"
    rt_url="$url_b"
  fi
  echo "realtime delivery after the update's response (subscribers on ${rt_url##*:}, updates through ${url_a##*:})"
  node "$work/node/realtime-latency.mjs" "$url_a" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" 1 "$rt_rounds" "$rt_url"
  node "$work/node/realtime-latency.mjs" "$url_a" "$key" "$BENCH_TOKEN" "$BENCH_USER" "$last_id" "$rt_crowd" "$rt_crowd_rounds" "$rt_url"
  stop_servers
done
