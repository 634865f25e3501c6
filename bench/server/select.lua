-- One page of 50 entries, newest-first columns as the client pulls them.
local key, token, user = os.getenv("BENCH_KEY"), os.getenv("BENCH_TOKEN"), os.getenv("BENCH_USER")
wrk.method = "GET"
wrk.headers["apikey"] = key
wrk.headers["Authorization"] = "Bearer " .. token
wrk.path = "/rest/v1/encrypted_entries?select=id,user_id,date,entry_type,encrypted_blob,nonce,created_at,updated_at,"
  .. "deleted_at,icon,pinned_at&user_id=eq." .. user .. "&updated_at=gt.2024-01-01T00%3A00%3A00.000Z"
  .. "&order=updated_at.asc&limit=50"
function done(summary, latency, requests)
  io.write(string.format("RESULT selects_per_s=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
