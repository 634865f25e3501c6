-- Version-checked updates: each connection owns one entry and moves its version one step per request,
-- so every update matches (one connection per thread keeps a thread's requests in order).
local key, token = os.getenv("BENCH_KEY"), os.getenv("BENCH_TOKEN")
local ids = {}
for id in string.gmatch(os.getenv("BENCH_IDS"), "[^,]+") do table.insert(ids, id) end
local threads = {}
-- Several wrk processes at once each take their own entries.
local offset = tonumber(os.getenv("BENCH_UPDATE_OFFSET") or "0")
function setup(thread)
  table.insert(threads, thread)
  thread:set("entry", ids[offset + #threads])
end
function init(args)
  version = 0
end
function request()
  local body = string.format('{"updated_at":"%d","encrypted_blob":"%s"}', version + 1, string.rep("y", 600))
  local path = "/rest/v1/encrypted_entries?id=eq." .. entry .. "&updated_at=eq." .. version .. "&select=id,updated_at"
  version = version + 1
  return wrk.format("PATCH", path, {apikey = key, Authorization = "Bearer " .. token,
    ["Content-Type"] = "application/json", Prefer = "return=representation"}, body)
end
function response(status, headers, body)
  if body == "[]" then misses = (misses or 0) + 1 end
end
function done(summary, latency, requests)
  io.write(string.format("RESULT updates_per_s=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
