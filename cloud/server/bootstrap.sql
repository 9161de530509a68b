-- Local backend only: what a hosted project already has (roles, auth.uid()) and the backend's
-- own tables (accounts, sessions, one-time codes). Idempotent.

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then create role anon nologin noinherit; end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then create role authenticated nologin noinherit; end if;
  -- Only a superuser may hand out bypassrls; an owner's role without it gets a plain role.
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    if (select rolsuper from pg_roles where rolname = current_user) then
      create role service_role nologin noinherit bypassrls;
    else
      create role service_role nologin noinherit;
    end if;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then create role authenticator login noinherit; end if;
end
$$;
grant anon, authenticated to authenticator;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role;
grant usage on schema public to anon, authenticated, service_role;

create or replace function auth.uid() returns uuid language sql stable as $$
  select nullif(current_setting('request.jwt.claims', true)::jsonb ->> 'sub', '')::uuid
$$;
create or replace function auth.role() returns text language sql stable as $$
  select nullif(current_setting('request.jwt.claims', true)::jsonb ->> 'role', '')
$$;
create or replace function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

create table if not exists auth.users (
  id                 uuid primary key,
  email              text not null unique,
  password_hash      text not null,
  email_confirmed_at timestamptz,
  last_sign_in_at    timestamptz,
  created_at         timestamptz not null default now(),
  updated_at         timestamptz not null default now()
);
revoke all on auth.users from public, anon, authenticated;

create table if not exists auth.sessions (
  id         uuid primary key,
  user_id    uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  revoked_at timestamptz
);
-- A session opened by a password-reset code may set a new password without the current one,
-- once, until this time; every other session must give the current password.
alter table auth.sessions add column if not exists recovery_until timestamptz;

-- Refresh tokens are stored as SHA-256 hashes; each is used once and replaced (rotation).
create table if not exists auth.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  created_at timestamptz not null default now(),
  used_at    timestamptz
);

-- E-mailed codes (password recovery) and links (sign-up confirmation), as hashes.
create table if not exists auth.one_time_tokens (
  user_id    uuid not null references auth.users (id) on delete cascade,
  kind       text not null,
  token_hash text not null,
  expires_at timestamptz not null,
  attempts   integer not null default 0,
  primary key (user_id, kind)
);

create table if not exists auth.schema_migrations (
  version    text primary key,
  applied_at timestamptz not null default now()
);

create index if not exists one_time_tokens_hash_idx on auth.one_time_tokens (token_hash);
