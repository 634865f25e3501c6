// Signs one user in through the development outbox and seeds the rows the load runs use.
// Prints {"token","userId","updateIds"} as JSON. Usage: node setup.mjs URL KEY DATA_DIR ENTRIES UPDATERS
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';

const [url, key, dataDir, entryCount, updaterCount] = process.argv.slice(2);
const auth = { apikey: key, Authorization: `Bearer ${key}`, 'Content-Type': 'application/json', 'X-Supabase-Api-Version': '2024-01-01' };
const email = 'bench@example.org';
await fetch(`${url}/auth/v1/otp`, { method: 'POST', headers: auth, body: JSON.stringify({ email }) });
const folder = join(dataDir, 'outbox');
const file = readdirSync(folder).filter((f) => f.includes(email)).sort().pop();
const code = readFileSync(join(folder, file), 'utf8').match(/\n {4}(\d{6})\n/)[1];
const session = await (await fetch(`${url}/auth/v1/verify`, { method: 'POST', headers: auth, body: JSON.stringify({ email, token: code, type: 'email' }) })).json();
const rest = { apikey: key, Authorization: `Bearer ${session.access_token}`, 'Content-Type': 'application/json' };
const row = (id, i) => ({ id, user_id: session.user.id, date: '2024-05-14', entry_type: 'note', encrypted_blob: 'x'.repeat(600),
  nonce: 'n'.repeat(32), created_at: `2024-01-01T00:00:${String(i % 60).padStart(2, '0')}.000Z`,
  updated_at: `2024-01-01T00:${String(Math.floor(i / 60) % 60).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}.${String(i % 1000).padStart(3, '0')}Z` });
const rows = Array.from({ length: Number(entryCount) }, (_, i) => row(randomUUID(), i));
for (let i = 0; i < rows.length; i += 500)
  await fetch(`${url}/rest/v1/encrypted_entries`, { method: 'POST', headers: rest, body: JSON.stringify(rows.slice(i, i + 500)) });
const updateIds = [];
for (let i = 0; i < Number(updaterCount); i++) {
  const id = randomUUID();
  await fetch(`${url}/rest/v1/encrypted_entries`, { method: 'POST', headers: rest, body: JSON.stringify({ ...row(id, i), updated_at: '0' }) });
  updateIds.push(id);
}
console.log(JSON.stringify({ token: session.access_token, userId: session.user.id, updateIds }));
