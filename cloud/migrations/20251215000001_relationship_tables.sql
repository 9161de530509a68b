-- Kithra's cloud tables. Ids and timestamps are text, exactly as the interface writes them
-- (ISO 8601 UTC with milliseconds sorts correctly as text); flags are integers 0/1.
-- Key columns are bounded so that change notifications always fit a notify payload.

create table if not exists public.contacts (
  id                text primary key check (char_length(id) <= 128),
  user_id           text not null check (char_length(user_id) <= 128),
  name              text,
  role              text,
  company           text,
  industry          text,
  city              text,
  phone             text,
  email             text,
  notes             text,
  resource_tags     text,
  met_at            text,
  birthday          text,
  preferences       text,
  strength          integer default 50,
  last_contact_at   text,
  interaction_count integer default 0,
  category_id       text,
  is_demo           integer default 0,
  created_at        text,
  updated_at        text,
  deleted_at        text,
  enc               text
);

create table if not exists public.rel_categories (
  id         text primary key check (char_length(id) <= 128),
  user_id    text not null check (char_length(user_id) <= 128),
  name       text,
  color      text,
  sort       integer default 0,
  preset_key text default '',
  created_at text,
  updated_at text,
  deleted_at text,
  enc        text
);

create table if not exists public.reminders (
  user_id        text not null check (char_length(user_id) <= 128),
  contact_id     text not null check (char_length(contact_id) <= 128),
  frequency_days integer default 30,
  enabled        integer default 1,
  updated_at     text,
  deleted_at     text,
  primary key (user_id, contact_id)
);

create table if not exists public.e2ee_config (
  user_id    text primary key check (char_length(user_id) <= 128),
  salt       text,
  verifier   text,
  updated_at text
);

-- Every pull asks for one user's rows changed after a cursor, in updated_at order; the same
-- index serves the row-level security check on user_id.
create index if not exists contacts_user_updated_idx on public.contacts (user_id, updated_at);
create index if not exists rel_categories_user_updated_idx on public.rel_categories (user_id, updated_at);
create index if not exists reminders_user_updated_idx on public.reminders (user_id, updated_at);
