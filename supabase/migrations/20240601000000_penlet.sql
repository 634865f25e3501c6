-- Penlet's tables for a Supabase project. Every timestamp column is text: the client compares
-- version stamps as text, and a timestamptz column would hand them back reformatted.
-- Every row belongs to auth.uid(); row-level security enforces it for each command.

create or replace function public.penlet_now_text() returns text
  language sql stable
  as $$ select to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') $$;

create table if not exists public.key_verification (
  user_id        uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  encrypted_blob text not null,
  nonce          text not null,
  kdf_algo       text,
  kdf_salt       bytea,
  kdf_params     jsonb,
  kdf_iters      integer,
  created_at     text not null default public.penlet_now_text()
);

create table if not exists public.encrypted_entries (
  id             uuid primary key,
  user_id        uuid not null default auth.uid() references auth.users (id) on delete cascade,
  date           text,
  entry_type     text default 'journal',
  encrypted_blob text not null,
  nonce          text not null,
  created_at     text not null default public.penlet_now_text(),
  updated_at     text not null default public.penlet_now_text(),
  deleted_at     text,
  icon           text,
  pinned_at      text
);
create index if not exists encrypted_entries_user_updated on public.encrypted_entries (user_id, updated_at);

create table if not exists public.tag_order (
  user_id     uuid not null default auth.uid() references auth.users (id) on delete cascade,
  parent_path text not null default '',
  name        text not null,
  position    integer not null default 0,
  updated_at  text not null default public.penlet_now_text(),
  primary key (user_id, parent_path, name)
);

create table if not exists public.app_settings (
  user_id    uuid not null default auth.uid() references auth.users (id) on delete cascade,
  key        text not null,
  value      text,
  updated_at text not null default public.penlet_now_text(),
  primary key (user_id, key)
);

create table if not exists public.user_preferences (
  user_id         uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  journal_enabled boolean not null default true,
  notes_enabled   boolean not null default true,
  updated_at      text not null default public.penlet_now_text()
);

-- Grants and policies: signed-in users only, their own rows only. (select auth.uid()) is
-- evaluated once per statement.
do $$
declare
  t text;
begin
  foreach t in array array['key_verification', 'encrypted_entries', 'tag_order', 'app_settings', 'user_preferences']
  loop
    execute format('revoke all on public.%I from anon', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
    execute format('alter table public.%I enable row level security', t);
    execute format('drop policy if exists %I on public.%I', t || '_read', t);
    execute format('drop policy if exists %I on public.%I', t || '_add', t);
    execute format('drop policy if exists %I on public.%I', t || '_change', t);
    execute format('drop policy if exists %I on public.%I', t || '_remove', t);
    execute format('create policy %I on public.%I for select to authenticated using ((select auth.uid()) = user_id)',
                   t || '_read', t);
    execute format('create policy %I on public.%I for insert to authenticated with check ((select auth.uid()) = user_id)',
                   t || '_add', t);
    execute format('create policy %I on public.%I for update to authenticated using ((select auth.uid()) = user_id) '
                   'with check ((select auth.uid()) = user_id)', t || '_change', t);
    execute format('create policy %I on public.%I for delete to authenticated using ((select auth.uid()) = user_id)',
                   t || '_remove', t);
  end loop;
end
$$;

-- Change feed: entries only. The full old row lets a feed filtered on user_id announce deletions.
alter table public.encrypted_entries replica identity full;
do $$
begin
  if not exists (select 1 from pg_publication_tables
                 where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = 'encrypted_entries') then
    alter publication supabase_realtime add table public.encrypted_entries;
  end if;
end
$$;
