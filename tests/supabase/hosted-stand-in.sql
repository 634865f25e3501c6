-- The parts of a hosted project the migrations rely on, reduced to what they touch: the auth
-- schema with its users table, auth.uid() reading the request's JWT claims as the API gateway
-- sets them, the two API roles and the realtime publication.
create schema auth;
create table auth.users (id uuid primary key, email text);
create function auth.uid() returns uuid language sql stable as $$
  select nullif(current_setting('request.jwt.claims', true)::json ->> 'sub', '')::uuid
$$;
create role anon nologin;
create role authenticated nologin;
grant usage on schema public, auth to anon, authenticated;
grant execute on function auth.uid() to anon, authenticated;
create publication supabase_realtime;
