// Time from an update's HTTP response to its realtime delivery, with N subscribers of one user.
// Usage: node realtime-latency.mjs URL KEY TOKEN USER_ID ENTRY_ID SUBSCRIBERS ROUNDS [SUBSCRIBE_URL]
// (SUBSCRIBE_URL: another server on the same database for the subscribers; default URL)
import WebSocket from 'ws';

const [url, key, token, userId, entryId, subscriberCount, roundCount, subscribeUrl] = process.argv.slice(2);
const n = Number(subscriberCount);
const wsUrl = `${(subscribeUrl || url).replace('http', 'ws')}/realtime/v1/websocket?apikey=${key}&vsn=2.0.0`;
const sockets = [];
let arrivals = [];
let expected = null;
let resolveRound = null;

await Promise.all(Array.from({ length: n }, (_, i) => new Promise((resolve, reject) => {
  const ws = new WebSocket(wsUrl);
  ws.on('open', () => ws.send(JSON.stringify(['1', '1', `realtime:bench:${i}`, 'phx_join', {
    config: { postgres_changes: [{ event: '*', schema: 'public', table: 'encrypted_entries', filter: `user_id=eq.${userId}` }] },
    access_token: token }])));
  ws.on('message', (raw) => {
    // The clock is read before parsing: with hundreds of sockets in this one process, parsing the
    // frames ahead of the last one would otherwise count against the server.
    const at = performance.now();
    const frame = JSON.parse(raw.toString());
    if (frame[3] === 'phx_reply' && frame[1] === '1') resolve();
    if (frame[3] === 'postgres_changes' && frame[4].data.record.updated_at === expected) {
      arrivals.push(at);
      if (arrivals.length === n && resolveRound) resolveRound();
    }
  });
  ws.on('error', reject);
  sockets.push(ws);
})));

const headers = { apikey: key, Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
let version = 'rt-0';
const lastDelivery = [];
const medianDelivery = [];
for (let round = 1; round <= Number(roundCount); round++) {
  const next = `rt-${round}`;
  expected = next;
  arrivals = [];
  const done = new Promise((r) => { resolveRound = r; });
  await fetch(`${url}/rest/v1/encrypted_entries?id=eq.${entryId}`, { method: 'PATCH', headers, body: JSON.stringify({ updated_at: next }) });
  const responded = performance.now();
  await done;
  const delays = arrivals.map((t) => Math.max(0, t - responded)).sort((a, b) => a - b);
  lastDelivery.push(delays[delays.length - 1]);
  medianDelivery.push(delays[Math.floor(delays.length / 2)]);
  version = next;
}
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };
console.log(`RESULT subscribers=${n} rounds=${roundCount} median_subscriber_p50_ms=${pct(medianDelivery, 50).toFixed(2)} `
  + `last_subscriber_p50_ms=${pct(lastDelivery, 50).toFixed(2)} last_subscriber_p99_ms=${pct(lastDelivery, 99).toFixed(2)}`);
for (const ws of sockets) ws.terminate();
void version;
