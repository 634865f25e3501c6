#!/usr/bin/env bash
# Start-up figures of the application, from the release build.
#
#   bench/startup/run.sh [RUNS]            (default 5 runs per figure; medians are printed)
#
# 1. process start → first painted frame of the window, on an empty profile;
# 2. the same start on a profile whose database holds 10,000 entries, then opening and migrating
#    that database through the real LocalDb in the same process (what unlocking triggers), with
#    the resident memory after it;
# 3. with PENLET_BENCH_PROFILE=DIR (a profile that is signed in with its master key in the
#    credential store), process start → the unlocked, empty journal frame with the database
#    ready, and the resident memory there. Skipped without it;
# 4. the in-process opening figure on its own (Google Benchmark, bench_startup).
#
# The application quits itself at each milestone (PENLET_BENCH_EXIT_AFTER, see
# src/host/StartupProbe.h). Without a display it runs on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS=${1:-5}
BUILD=build/release

if [[ ! -x $BUILD/src/host/penlet || ! -x $BUILD/bench/startup/bench_startup ]]; then
  cmake --preset release -DPENLET_BUILD_SERVER=OFF >/dev/null
  flock -o /tmp/penlet-build.lock cmake --build --preset release -j2 --target penlet bench_startup bench_startup_seed
fi
[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bench/startup/bench_startup_seed" "$work/seeded" 10000 >/dev/null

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
if [[ -n ${PENLET_BENCH_PROFILE:-} ]]; then
  report "Unlocked, empty journal frame (profile $PENLET_BENCH_PROFILE)" journal "$PENLET_BENCH_PROFILE"
else
  echo "Unlocked journal frame: skipped (set PENLET_BENCH_PROFILE to a signed-in, unlocked profile)"
fi
echo
"$BUILD/bench/startup/bench_startup"
