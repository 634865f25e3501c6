#!/usr/bin/env bash
# Start-up figures of the application, from the release build.
#
#   bench/startup/run.sh [RUNS]            (default 5 runs per figure; medians are printed)
#   bench/startup/run.sh --smoke BUILD     (the test pass: one run of each on 200 entries, with the
#                                           programs of BUILD as they are; the figures mean nothing)
#
# 1. process start → first painted frame of the window, on an empty profile;
# 2. the same start on a profile whose database holds 10,000 entries, then opening and migrating
#    that database through the real LocalDb in the same process (what unlocking triggers), with
#    the resident memory after it;
# 3. process start → the unlocked, empty journal frame with a 10,000-entry database ready, and the
#    resident memory there. The signed-in profile is made the way a user gets one: a local
#    penlet-server (development mode, loopback only), penlet-cli signin with the code from the
#    server's outbox, penlet-cli unlock setting up the master key and giving the recovery phrase
#    back; then bench_startup_seed adds the entries encrypted with that profile's key;
# 4. the in-process opening figure on its own (Google Benchmark, bench_startup).
#
# Everything runs inside tests/support/with-secret-service, so the master key sits in a real but
# private Secret Service and the user's own keyring is never touched. The application quits
# itself at each milestone (PENLET_BENCH_EXIT_AFTER, see src/host/StartupProbe.h). Without a
# display it runs on the offscreen platform.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/../.."
BUILD=build/release
ENTRIES=10000
if [[ ${1:-} == --smoke ]]; then
  export PENLET_BENCH_SMOKE_BUILD=${2:?usage: run.sh --smoke BUILD}
  shift 2
fi
[[ -z ${PENLET_BENCH_SMOKE_BUILD:-} ]] || { BUILD=$PENLET_BENCH_SMOKE_BUILD; ENTRIES=200; }

if [[ ${1:-} != --in-secret-service ]]; then
  if [[ -z ${PENLET_BENCH_SMOKE_BUILD:-} ]]; then
    grep -qs '^PENLET_BUILD_SERVER:BOOL=ON' $BUILD/CMakeCache.txt ||
      cmake --preset release -DPENLET_BUILD_SERVER=ON >/dev/null
    flock -o /tmp/penlet-build.lock cmake --build --preset release -j2 \
      --target penlet penlet-cli penlet-server bench_startup bench_startup_seed >/dev/null
  fi
  exec tests/support/with-secret-service "$self" --in-secret-service "$@"
fi
shift
RUNS=${1:-5}
[[ -z ${PENLET_BENCH_SMOKE_BUILD:-} ]] || RUNS=1
[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen
CLI=$BUILD/src/cli/penlet-cli

work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
"$BUILD/bench/startup/bench_startup_seed" "$work/seeded" "$ENTRIES" >/dev/null

# Polls (about 15 s) until the command succeeds.
await() {
  local _
  for _ in $(seq 1 150); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The newest sign-in code the server's outbox holds for an address.
outbox_code() { # server-dir email
  local newest
  newest=$(find "$1/outbox" -name "*-$2.eml" 2>/dev/null | sort | tail -n 1)
  [[ -n $newest ]] && sed -n 's/^    \([0-9]\{6\}\)$/\1/p' "$newest" | head -n 1 | grep .
}

# A local server, and a profile signed in to it with its master key set up and 10,000 entries.
make_signed_in_profile() { # profile
  local profile=$1 email=bench@example.com
  mkdir -p "$work/server" "$profile"
  "$BUILD/server/penlet-server" --listen 127.0.0.1:0 --data "$work/server" --dev >"$work/server.log" 2>&1 &
  server_pid=$!
  await grep -q 'listening on http://127\.0\.0\.1:[0-9]' "$work/server.log" ||
    { echo "penlet-server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
  local port key
  port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
  key=$(sed -n 's/.*publishable key: \([^ ]*\).*/\1/p' "$work/server.log" | head -n 1)
  printf '{"url": "http://127.0.0.1:%s", "key": "%s"}\n' "$port" "$key" >"$profile/backend.json"

  # The code is typed once it has arrived, as a user reads it from the mail.
  { await outbox_code "$work/server" "$email" >/dev/null || exit 1
    outbox_code "$work/server" "$email"; } |
    "$CLI" --data-dir "$profile" signin "$email" 2>/dev/null >/dev/null ||
    { echo "penlet-cli signin failed" >&2; exit 1; }

  # First-time setup: the passphrase twice, then the recovery phrase it prints, pasted back.
  local passphrase phrase='' line
  passphrase=$(head -c 24 /dev/urandom | base64)
  coproc UNLOCK { "$CLI" --data-dir "$profile" unlock 2>/dev/null; }
  local unlock_pid=$UNLOCK_PID
  printf '%s\n%s\n' "$passphrase" "$passphrase" >&"${UNLOCK[1]}"
  while IFS= read -r line <&"${UNLOCK[0]}"; do
    if [[ $line == 'Save your recovery phrase'* ]]; then
      IFS= read -r phrase <&"${UNLOCK[0]}"
      break
    fi
  done
  [[ -n $phrase ]] && printf '%s\n' "$phrase" >&"${UNLOCK[1]}"
  wait "$unlock_pid" && [[ -n $phrase ]] || { echo "penlet-cli unlock failed" >&2; exit 1; }

  printf '%s\n' "$phrase" | "$BUILD/bench/startup/bench_startup_seed" "$profile" "$ENTRIES" --profile-key >/dev/null
  # The app must be able to read them with the key the credential store holds.
  "$CLI" --data-dir "$profile" list --type journal --limit 1 | grep -q $'\tEntry [0-9]' ||
    { echo "the seeded entries do not read back with the profile's key" >&2; exit 1; }
  "$CLI" --data-dir "$profile" status
}

# One start: prints "<ms from exec to milestone> <probe line>".
start_once() { # milestone profile
  local before line
  before=$(date +%s%3N)
  line=$(PENLET_BENCH_EXIT_AFTER=$1 timeout 120 "$BUILD/src/host/penlet" --data-dir "$2" 2>/dev/null |
    grep '^penlet-bench ') || { echo "penlet did not reach '$1' (profile $2)" >&2; exit 1; }
  local epoch=${line##*epoch_ms=}
  echo "$((epoch - before)) $line"
}
field() { sed -n "s/.*[ ]$1=\([-0-9]*\).*/\1/p"; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

report() { # title milestone profile
  local runs=() i
  for ((i = 0; i < RUNS; i++)); do
    runs+=("$(start_once "$2" "$3")")
  done
  printf '%s\n' "$1"
  printf '  process start → milestone: %s ms (median of %d)\n' \
    "$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | median)" "$RUNS"
  if [[ $2 == journal ]]; then
    # The probe stops right at the ready frame, so the first frame came that much earlier.
    printf '  process start → first painted frame: %s ms\n' "$(printf '%s\n' "${runs[@]}" |
      awk '{s = $1; for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
            print s - (v["ready_frame_ms"] - v["first_frame_ms"])}' | median)"
  fi
  printf '  first painted frame after the window was built: %s ms\n' \
    "$(printf '%s\n' "${runs[@]}" | field first_frame_ms | median)"
  if [[ $2 == database ]]; then
    printf '  opening + migrating the database: %s ms\n' "$(printf '%s\n' "${runs[@]}" | field db_open_ms | median)"
  fi
  if [[ $2 == journal ]]; then
    printf '  ready journal frame after the window was built: %s ms\n' \
      "$(printf '%s\n' "${runs[@]}" | field ready_frame_ms | median)"
  fi
  printf '  resident memory: %s KiB\n' "$(printf '%s\n' "${runs[@]}" | field rss_kib | median)"
}

mkdir -p "$work/empty"
report "First frame, empty profile" first-frame "$work/empty"
report "First frame, then the 10,000-entry database opened in the same process" database "$work/seeded"
make_signed_in_profile "$work/profile"
report "Unlocked, empty journal frame, signed-in profile with 10,000 entries" journal "$work/profile"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
echo
if [[ -n ${PENLET_BENCH_SMOKE_BUILD:-} ]]; then
  PENLET_BENCH_ENTRIES=$ENTRIES "$BUILD/bench/startup/bench_startup" --benchmark_min_time=0.001
else
  "$BUILD/bench/startup/bench_startup"
fi
