-- Pull cursor. Devices ask for the rows changed since the last one they saw; a timestamp written by
-- the client cannot serve as the cursor (clocks differ, edits made earlier are pushed later, rows
-- claimed at sign-in keep their old times). Every insert and update now takes `sync_seq` from one
-- sequence, set here whatever the client sends.
--
-- Why a device can never skip a row: the trigger takes a lock per account, held until the writing
-- transaction ends, before it draws a number. So the transactions of one account draw their numbers
-- one after another, and each commits before the next one draws. A reader that sees a row numbered
-- n therefore already sees every row of that account numbered below n, and a cursor at n passes
-- only rows that are already visible. Writers of different accounts never wait for each other.

create sequence if not exists public.sync_seq as bigint cache 1;
revoke all on sequence public.sync_seq from public, anon, authenticated;

alter table public.contacts       add column if not exists sync_seq bigint;
alter table public.rel_categories add column if not exists sync_seq bigint;
alter table public.reminders      add column if not exists sync_seq bigint;

create or replace function public.stamp_sync_seq() returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  -- Class 7231 keeps these locks apart from any other advisory lock of the project.
  perform pg_advisory_xact_lock(7231, hashtext(new.user_id));
  new.sync_seq := nextval('public.sync_seq');
  return new;
end
$$;
revoke execute on function public.stamp_sync_seq() from public, anon, authenticated;

do $$
declare
  t text;
begin
  foreach t in array array['contacts', 'rel_categories', 'reminders'] loop
    execute format('drop trigger if exists stamp_sync_seq on public.%I', t);
    execute format('create trigger stamp_sync_seq before insert or update on public.%I
                    for each row execute function public.stamp_sync_seq()', t);
    -- Rows from before the cursor existed get their numbers from the trigger. Devices move to the
    -- new cursor with one full pull, so the order in which they are numbered does not matter.
    execute format('update public.%I set sync_seq = null where sync_seq is null', t);
    execute format('create index if not exists %I on public.%I (user_id, sync_seq)', t || '_user_sync_seq_idx', t);
  end loop;
end
$$;
