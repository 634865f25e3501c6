// Runs the official JavaScript client against penlet-server and checks every call Penlet makes.
// Usage: node conformance.mjs <path to penlet-server>
import { createClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomUUID } from 'node:crypto';
import assert from 'node:assert/strict';

const binary = process.argv[2];
const dataDir = mkdtempSync(join(tmpdir(), 'penlet-conformance-'));
let passed = 0;
let failed = 0;

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', '--data', dataDir, '--dev'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('server did not start: ' + out)), 15000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const port = out.match(/listening on http:\/\/127\.0\.0\.1:(\d+)/);
      const key = out.match(/publishable key: (\S+)/);
      if (port && key) {
        clearTimeout(timer);
        resolve({ child, url: `http://127.0.0.1:${port[1]}`, key: key[1] });
      }
    });
    child.on('exit', (code) => reject(new Error('server exited with ' + code + ': ' + out)));
  });
}

function latestCode(email) {
  const folder = join(dataDir, 'outbox');
  const files = readdirSync(folder).filter((f) => f.includes(email)).sort();
  const text = readFileSync(join(folder, files[files.length - 1]), 'utf8');
  return text.match(/\n {4}(\d{6})\n/)[1];
}

async function check(name, fn) {
  try {
    await fn();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (e) {
    failed += 1;
    console.log(`not ok - ${name}\n  ${e && e.stack ? e.stack.split('\n').slice(0, 4).join('\n  ') : e}`);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(predicate, ms = 5000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (predicate()) return;
    await sleep(20);
  }
  throw new Error('timed out waiting');
}

const server = await startServer();
const client = () =>
  createClient(server.url, server.key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });

async function signIn(sb, email) {
  const sent = await sb.auth.signInWithOtp({ email, options: { shouldCreateUser: true, emailRedirectTo: 'http://localhost:3000/auth/callback' } });
  assert.equal(sent.error, null);
  const { data, error } = await sb.auth.verifyOtp({ email, token: latestCode(email), type: 'email' });
  assert.equal(error, null);
  return data.session;
}

const deviceA = client();
const deviceB = client();
const other = client();
let session;
let userId;
const entryId = randomUUID();
const columns = 'id, user_id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, deleted_at, icon, pinned_at';
const entry = (id, updatedAt) => ({
  id, user_id: userId, date: '2024-05-14', entry_type: 'journal', encrypted_blob: 'Y2lwaGVy', nonce: 'bm9uY2U=',
  created_at: updatedAt, updated_at: updatedAt, deleted_at: null, icon: null, pinned_at: null,
});

await check('sign in with an e-mailed code', async () => {
  session = await signIn(deviceA, 'ann@example.org');
  assert.ok(session.access_token && session.refresh_token && session.expires_at);
  userId = session.user.id;
  const { data } = await deviceA.auth.getSession();
  assert.equal(data.session.user.email, 'ann@example.org');
});

await check('a wrong code and a quick resend fail with the hosted errors', async () => {
  const wrong = await other.auth.verifyOtp({ email: 'ann@example.org', token: '000000', type: 'email' });
  assert.equal(wrong.error.status, 403);
  assert.equal(wrong.error.code, 'otp_expired');
  assert.equal(wrong.error.message, 'Token has expired or is invalid');
  const again = await other.auth.signInWithOtp({ email: 'ann@example.org' });
  assert.equal(again.error.status, 429);
  assert.equal(again.error.code, 'over_email_send_rate_limit');
  assert.match(again.error.message, /^For security purposes, you can only request this after \d+ seconds\.$/);
});

await check('a second device takes the session, reads the user and refreshes', async () => {
  const set = await deviceB.auth.setSession({ access_token: session.access_token, refresh_token: session.refresh_token });
  assert.equal(set.error, null);
  const user = await deviceB.auth.getUser();
  assert.equal(user.data.user.id, userId);
  const refreshed = await deviceB.auth.refreshSession();
  assert.equal(refreshed.error, null);
  assert.notEqual(refreshed.data.session.refresh_token, session.refresh_token);
});

await check('key verification: none yet, insert, then read back', async () => {
  const sel = () => deviceA.from('key_verification').select('encrypted_blob, nonce, kdf_iters, kdf_algo, kdf_salt, kdf_params').eq('user_id', userId).maybeSingle();
  const before = await sel();
  assert.equal(before.error, null);
  assert.equal(before.data, null);
  const ins = await deviceA.from('key_verification').insert({
    user_id: userId, encrypted_blob: 'YmxvYg==', nonce: 'bm9uY2U=', kdf_algo: 'argon2id', kdf_salt: '\\x0102a0ff',
    kdf_params: { m: 65536, t: 3, p: 1 }, kdf_iters: null,
  });
  assert.equal(ins.error, null);
  assert.equal(ins.status, 201);
  const after = await sel();
  assert.deepEqual(after.data, { encrypted_blob: 'YmxvYg==', nonce: 'bm9uY2U=', kdf_iters: null, kdf_algo: 'argon2id', kdf_salt: '\\x0102a0ff', kdf_params: { m: 65536, t: 3, p: 1 } });
});

await check('entries: insert, version-checked updates, pull newer than a mark, errors, delete', async () => {
  const ins = await deviceA.from('encrypted_entries').insert(entry(entryId, '2024-05-14T21:30:00.120Z')).select();
  assert.equal(ins.error, null);
  assert.equal(ins.data[0].updated_at, '2024-05-14T21:30:00.120Z');
  const dup = await deviceA.from('encrypted_entries').insert(entry(entryId, '2024-05-14T21:30:00.120Z')).select();
  assert.match(dup.error.message, /duplicate/);
  const unknown = await deviceA.from('encrypted_entries').insert({ ...entry(randomUUID(), 'x'), mood: 'happy' }).select();
  assert.match(unknown.error.message, /mood/);
  const upd = await deviceA.from('encrypted_entries').update({ encrypted_blob: 'bmV3', updated_at: '2024-05-15T08:00:00.000Z' })
    .eq('id', entryId).eq('updated_at', '2024-05-14T21:30:00.120Z').select();
  assert.equal(upd.error, null);
  assert.equal(upd.data.length, 1);
  const stale = await deviceA.from('encrypted_entries').update({ encrypted_blob: 'c3RhbGU=', updated_at: '2024-05-16T00:00:00.000Z' })
    .eq('id', entryId).eq('updated_at', '2024-05-14T21:30:00.120Z').select();
  assert.equal(stale.error, null);
  assert.deepEqual(stale.data, []);
  await deviceA.from('encrypted_entries').insert(entry(randomUUID(), '2024-05-13T00:00:00.000Z'));
  const pulled = await deviceA.from('encrypted_entries').select(columns).eq('user_id', userId)
    .gt('updated_at', '2024-05-14T00:00:00.000+00:00').order('updated_at', { ascending: true });
  assert.equal(pulled.error, null);
  assert.deepEqual(pulled.data.map((r) => r.updated_at), ['2024-05-15T08:00:00.000Z']);
  const one = await deviceA.from('encrypted_entries').select(columns).eq('id', entryId).eq('user_id', userId).maybeSingle();
  assert.equal(one.data.encrypted_blob, 'bmV3');
  const del = await deviceA.from('encrypted_entries').delete().eq('id', entryId).eq('user_id', userId);
  assert.equal(del.error, null);
  const gone = await deviceA.from('encrypted_entries').select('id').eq('id', entryId).maybeSingle();
  assert.equal(gone.data, null);
});

await check('tag order and settings upserts, then pulls', async () => {
  for (const position of [1, 2]) {
    const r = await deviceA.from('tag_order').upsert({ user_id: userId, parent_path: '', name: 'work', position, updated_at: `t${position}` }, { onConflict: 'user_id,parent_path,name' });
    assert.equal(r.error, null);
  }
  for (const value of ['17', '19']) {
    const r = await deviceA.from('app_settings').upsert({ user_id: userId, key: 'editorFontSize', value, updated_at: `2024-05-1${value.at(1)}` }, { onConflict: 'user_id,key' });
    assert.equal(r.error, null);
  }
  const tags = await deviceA.from('tag_order').select('*').eq('user_id', userId).order('updated_at', { ascending: true });
  assert.deepEqual(tags.data.map(({ parent_path, name, position, updated_at }) => ({ parent_path, name, position, updated_at })),
    [{ parent_path: '', name: 'work', position: 2, updated_at: 't2' }]);
  const settings = await deviceA.from('app_settings').select('*').eq('user_id', userId).gt('updated_at', '2024-05-10');
  assert.equal(settings.data.length, 1);
  assert.equal(settings.data[0].value, '19');
});

await check('preferences upsert and select one', async () => {
  const up = await deviceA.from('user_preferences').upsert({ user_id: userId, journal_enabled: false, notes_enabled: true, updated_at: new Date().toISOString() }, { onConflict: 'user_id' });
  assert.equal(up.error, null);
  const { data, error } = await deviceA.from('user_preferences').select('journal_enabled, notes_enabled, updated_at').eq('user_id', userId).maybeSingle();
  assert.equal(error, null);
  assert.equal(data.journal_enabled, false);
  assert.equal(data.notes_enabled, true);
});

await check('realtime: another device\'s change arrives, another user\'s does not', async () => {
  const events = [];
  let status;
  const channel = deviceA.channel(`encrypted_entries_changes:${userId}:${randomUUID()}`)
    .on('postgres_changes', { event: '*', schema: 'public', table: 'encrypted_entries', filter: `user_id=eq.${userId}` }, (p) => events.push(p))
    .subscribe((s) => { status = s; });
  deviceA.realtime.setAuth(session.access_token);
  await waitFor(() => status === 'SUBSCRIBED');
  const otherSession = await signIn(other, 'eve@example.org');
  const eveId = randomUUID();
  const ev = await other.from('encrypted_entries').insert({ id: eveId, user_id: otherSession.user.id, encrypted_blob: 'x', nonce: 'y', updated_at: 'e' });
  assert.equal(ev.error, null);
  const id = randomUUID();
  const ins = await deviceB.from('encrypted_entries').insert(entry(id, '2024-06-01T00:00:00.000Z'));
  assert.equal(ins.error, null);
  await waitFor(() => events.length >= 1);
  assert.equal(events[0].eventType, 'INSERT');
  assert.equal(events[0].new.id, id);
  assert.equal(events[0].new.updated_at, '2024-06-01T00:00:00.000Z');
  await deviceB.from('encrypted_entries').delete().eq('id', id).eq('user_id', userId);
  await waitFor(() => events.length >= 2);
  assert.equal(events[1].eventType, 'DELETE');
  assert.deepEqual(events[1].new, {});
  assert.equal(events[1].old.id, id);
  assert.ok(events.every((e) => (e.new.id ?? e.old.id) !== eveId));
  assert.equal(await channel.unsubscribe(), 'ok');
});

await check('anonymous callers see nothing; sign-out ends the session', async () => {
  const anon = client();
  const r = await anon.from('encrypted_entries').select('id');
  assert.ok(r.error);
  const out = await deviceB.auth.signOut();
  assert.equal(out.error, null);
  const refresh = await deviceA.auth.refreshSession();
  assert.ok(refresh.error);
});

await deviceA.removeAllChannels();
server.child.kill('SIGTERM');
rmSync(dataDir, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
