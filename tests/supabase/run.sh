#!/usr/bin/env bash
# Applies supabase/migrations to a private PostgreSQL with a stand-in for a hosted project's auth
# schema and roles (twice: the migrations must be re-runnable), then proves row-level security.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
state=$(mktemp -d /tmp/penlet-rls-XXXXXX)
cluster="$root/tests/server/support/pg-cluster"
trap '"$cluster" stop "$state"; rm -rf "$state"' EXIT
"$cluster" start "$state"
sql() { PGOPTIONS="-c client_min_messages=error" psql -X -q -v ON_ERROR_STOP=1 -h "$(cat "$state/socket")" -U penlet -d postgres "$@"; }
sql -f "$here/hosted-stand-in.sql"
for pass in 1 2; do
  for m in "$root"/supabase/migrations/*.sql; do sql -f "$m"; done
done
sql -f "$here/rls-checks.sql"
