// The same calls as the C++ engine's initial sync, made with the official JavaScript client: one
// version-checked insert per entry from A (row asked back), one select of everything newer than
// B's mark, then the three selects of a sync with nothing to do.
// Usage: node sync-supabase.mjs URL KEY DATA_DIR [ENTRIES]
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { randomUUID, randomBytes } from 'node:crypto';

const [url, key, dataDir, entryArg] = process.argv.slice(2);
const entries = Number(entryArg ?? 5000);
const email = 'bench-js@example.org';
const columns = 'id,user_id,date,entry_type,encrypted_blob,nonce,created_at,updated_at,deleted_at,icon,pinned_at';

function latestCode() {
  const folder = join(dataDir, 'outbox');
  const file = readdirSync(folder).filter((f) => f.includes(email)).sort().pop();
  return readFileSync(join(folder, file), 'utf8').match(/\n {4}(\d{6})\n/)[1];
}

async function device() {
  const client = createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket }, // Node 20 has no WebSocket of its own
  });
  await client.auth.signInWithOtp({ email });
  const { data, error } = await client.auth.verifyOtp({ email, token: latestCode(), type: 'email' });
  if (error) throw error;
  return { client, userId: data.user.id };
}

const a = await device();
const b = await device();
// Ciphertext of the same size as the C++ run's bodies (about 280 characters, base64).
const base = Date.now();
const rows = Array.from({ length: entries }, (_, i) => {
  const stamp = new Date(base + i).toISOString();
  return { id: randomUUID(), user_id: a.userId, date: null, entry_type: 'note',
    encrypted_blob: randomBytes(300).toString('base64'), nonce: randomBytes(24).toString('base64'),
    created_at: stamp, updated_at: stamp, deleted_at: null, icon: null, pinned_at: null };
});

let started = performance.now();
for (const row of rows) {
  const { error } = await a.client.from('encrypted_entries').insert(row).select();
  if (error) throw error;
}
const pushMs = performance.now() - started;

started = performance.now();
const { data: pulled, error: pullError } = await b.client.from('encrypted_entries').select(columns)
  .eq('user_id', b.userId).order('updated_at', { ascending: true });
if (pullError) throw pullError;
const pullMs = performance.now() - started;
const mark = pulled.at(-1).updated_at;

started = performance.now();
await b.client.from('encrypted_entries').select(columns).eq('user_id', b.userId).gt('updated_at', mark)
  .order('updated_at', { ascending: true });
await b.client.from('app_settings').select('*').eq('user_id', b.userId).order('updated_at', { ascending: true });
await b.client.from('tag_order').select('*').eq('user_id', b.userId).order('updated_at', { ascending: true });
const idleMs = performance.now() - started;

const rate = (n, ms) => Math.round((n * 1000) / ms);
console.log(`@supabase/supabase-js (Node ${process.versions.node}), ${entries} entries over loopback:`);
console.log(`  push A -> server:  ${entries} entries in ${Math.round(pushMs)} ms = ${rate(entries, pushMs)} entries/s`);
console.log(`  pull server -> B:  ${pulled.length} entries in ${Math.round(pullMs)} ms = ${rate(pulled.length, pullMs)} entries/s`);
console.log(`  incremental sync with nothing to do: ${idleMs.toFixed(1)} ms (the same three selects)`);
