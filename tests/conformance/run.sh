#!/usr/bin/env bash
# Installs the pinned client with `npm ci` into a work folder and runs the conformance script.
# Exit 77 (skipped) only when npm cannot reach its registry.
set -uo pipefail
server="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "conformance: node and npm are required" >&2
  exit 1
fi
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/conformance.mjs" "$work/"
cd "$work"
if ! npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1; then
  if ! npm ping >/dev/null 2>&1; then
    echo "SKIPPED: npm cannot reach its registry, so the pinned @supabase/supabase-js cannot be installed"
    exit 77
  fi
  cat npm.log >&2
  exit 1
fi
exec node conformance.mjs "$server"
