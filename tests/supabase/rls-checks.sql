-- Row-level security proven as the API would run a request: SET ROLE and the caller's claims.
\set ON_ERROR_STOP 1
\set a '''aaaaaaaa-0000-4000-8000-000000000001'''
\set b '''bbbbbbbb-0000-4000-8000-000000000002'''
insert into auth.users values (:a, 'a@example.org'), (:b, 'b@example.org');
insert into public.encrypted_entries (id, user_id, encrypted_blob, nonce, updated_at) values
  ('aaaaaaaa-1111-4000-8000-000000000001', :a, 'blob-a', 'n', '2024-01-01T00:00:00.000001Z'),
  ('bbbbbbbb-1111-4000-8000-000000000002', :b, 'blob-b', 'n', '2024-01-01T00:00:00.000002Z');
insert into public.app_settings (user_id, key, value) values (:a, 'k', 'a'), (:b, 'k', 'b');

-- What the migrations declare, read from the catalogue.
do $$
declare bad text;
begin
  select string_agg(table_name || '.' || column_name, ', ') into bad
    from information_schema.columns
   where table_schema = 'public' and column_name like '%\_at' and data_type <> 'text';
  if bad is not null then raise exception 'timestamp columns not text: %', bad; end if;
  if (select relreplident from pg_class where oid = 'public.encrypted_entries'::regclass) <> 'f' then
    raise exception 'encrypted_entries is not REPLICA IDENTITY FULL';
  end if;
  if not exists (select 1 from pg_publication_tables
                 where pubname = 'supabase_realtime' and tablename = 'encrypted_entries') then
    raise exception 'encrypted_entries is not published to realtime';
  end if;
  select string_agg(c.relname, ', ') into bad from pg_class c join pg_namespace n on n.oid = c.relnamespace
   where n.nspname = 'public' and c.relkind = 'r'
     and (not c.relrowsecurity
          or not has_table_privilege('authenticated', c.oid, 'select, insert, update, delete')
          or has_table_privilege('anon', c.oid, 'select') or has_table_privilege('anon', c.oid, 'insert'));
  if bad is not null then raise exception 'tables without RLS or with wrong grants: %', bad; end if;
  if public.penlet_now_text() !~ '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$' then
    raise exception 'default timestamp not canonical: %', public.penlet_now_text();
  end if;
end $$;

-- User A.
set role authenticated;
set request.jwt.claims to '{"sub":"aaaaaaaa-0000-4000-8000-000000000001","role":"authenticated"}';
do $$
declare n int; stamp text;
begin
  select count(*) into n from public.encrypted_entries;
  if n <> 1 then raise exception 'A sees % entries, expected 1', n; end if;
  select count(*) into n from public.app_settings where value = 'b';
  if n <> 0 then raise exception 'A sees B''s setting'; end if;

  update public.encrypted_entries set encrypted_blob = 'taken' where id = 'bbbbbbbb-1111-4000-8000-000000000002';
  get diagnostics n = row_count;
  if n <> 0 then raise exception 'A updated B''s row'; end if;
  update public.encrypted_entries set encrypted_blob = 'mine' where true;
  get diagnostics n = row_count;
  if n <> 1 then raise exception 'A updated % rows, expected 1', n; end if;
  delete from public.app_settings where true;
  get diagnostics n = row_count;
  if n <> 1 then raise exception 'A deleted % settings, expected only its own', n; end if;

  -- An insert takes A as its owner by default, keeps its text stamp as written, and refuses B.
  insert into public.encrypted_entries (id, encrypted_blob, nonce, updated_at)
    values ('aaaaaaaa-2222-4000-8000-000000000001', 'x', 'n', '2024-02-03T04:05:06.123456Z')
    returning updated_at into stamp;
  if stamp <> '2024-02-03T04:05:06.123456Z' then raise exception 'stamp came back as %', stamp; end if;
  begin
    insert into public.encrypted_entries (id, user_id, encrypted_blob, nonce)
      values ('aaaaaaaa-3333-4000-8000-000000000001', 'bbbbbbbb-0000-4000-8000-000000000002', 'x', 'n');
    raise exception 'A inserted a row owned by B';
  exception when insufficient_privilege then null;
  end;
  -- An upsert onto B's key must neither merge into B's row nor reveal it.
  begin
    insert into public.encrypted_entries (id, encrypted_blob, nonce)
      values ('bbbbbbbb-1111-4000-8000-000000000002', 'x', 'n')
      on conflict (id) do update set encrypted_blob = excluded.encrypted_blob;
    raise exception 'A upserted onto B''s row';
  exception when insufficient_privilege or unique_violation then null;
  end;
  insert into public.tag_order (name, position) values ('t', 1)
    on conflict (user_id, parent_path, name) do update set position = excluded.position;
  insert into public.tag_order (name, position) values ('t', 2)
    on conflict (user_id, parent_path, name) do update set position = excluded.position;
  select count(*) into n from public.tag_order where position = 2;
  if n <> 1 then raise exception 'A''s own upsert did not merge'; end if;
end $$;
reset role;

-- Anonymous callers reach no table at all.
set role anon;
set request.jwt.claims to '{"role":"anon"}';
do $$
begin
  begin
    perform 1 from public.encrypted_entries;
    raise exception 'anon read encrypted_entries';
  exception when insufficient_privilege then null;
  end;
end $$;
reset role;

-- Nothing of B's changed.
do $$
begin
  if (select encrypted_blob from public.encrypted_entries where id = 'bbbbbbbb-1111-4000-8000-000000000002') <> 'blob-b'
     or (select count(*) from public.app_settings where user_id = 'bbbbbbbb-0000-4000-8000-000000000002') <> 1 then
    raise exception 'B''s rows were touched';
  end if;
end $$;
\echo rls-checks: all passed
