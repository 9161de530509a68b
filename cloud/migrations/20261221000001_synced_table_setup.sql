-- Everything a synchronised table needs beside its columns, in one place: access to one's own rows
-- only, the change feed, the change number that devices pull by, the indexes of those pulls, and
-- the hosted project's realtime publication. A new synchronised table is created by its own
-- migration and then set up with one call:
--
--   select public.setup_synced_table('<table>', '<column that names a row>', <watched by clients>);
--
-- The call is idempotent: run again on a table that is already set up, it leaves it exactly as it
-- was. The three tables set up piece by piece by the earlier migrations are set up here again with
-- it, which changes nothing on a cloud that ran them.

create or replace function public.setup_synced_table(p_table text, p_key text, p_watched boolean)
returns void
language plpgsql
set search_path = ''
as $$
declare
  t text := format('public.%I', p_table);
begin
  -- Each signed-in user reaches only the rows whose user_id is their own id; anonymous callers
  -- reach nothing. auth.uid() is wrapped in a sub-select so it is evaluated once per statement.
  execute format('alter table %s enable row level security', t);
  execute format('revoke all on table %s from anon', t);
  execute format('grant select, insert, update, delete on table %s to authenticated', t);
  execute format('grant all on table %s to service_role', t);
  execute format('drop policy if exists "own rows: select" on %s', t);
  execute format('drop policy if exists "own rows: insert" on %s', t);
  execute format('drop policy if exists "own rows: update" on %s', t);
  execute format('drop policy if exists "own rows: delete" on %s', t);
  execute format($p$create policy "own rows: select" on %s for select to authenticated
                   using (user_id = (select auth.uid())::text)$p$, t);
  execute format($p$create policy "own rows: insert" on %s for insert to authenticated
                   with check (user_id = (select auth.uid())::text)$p$, t);
  execute format($p$create policy "own rows: update" on %s for update to authenticated
                   using (user_id = (select auth.uid())::text)
                   with check (user_id = (select auth.uid())::text)$p$, t);
  execute format($p$create policy "own rows: delete" on %s for delete to authenticated
                   using (user_id = (select auth.uid())::text)$p$, t);

  -- The change feed of the local backend: keys of changed rows, per statement.
  execute format('drop trigger if exists notify_insert on %s', t);
  execute format('drop trigger if exists notify_update on %s', t);
  execute format('drop trigger if exists notify_delete on %s', t);
  execute format('create trigger notify_insert after insert on %s referencing new table as new_rows
                  for each statement execute function public.notify_row_changes(%L)', t, p_key);
  execute format('create trigger notify_update after update on %s referencing new table as new_rows
                  for each statement execute function public.notify_row_changes(%L)', t, p_key);
  execute format('create trigger notify_delete after delete on %s referencing old table as old_rows
                  for each statement execute function public.notify_row_changes(%L)', t, p_key);

  -- The change number (see the migration that adds it). Rows without one get theirs here.
  execute format('alter table %s add column if not exists sync_seq bigint', t);
  execute format('drop trigger if exists stamp_sync_seq on %s', t);
  execute format('create trigger stamp_sync_seq before insert or update on %s
                  for each row execute function public.stamp_sync_seq()', t);
  execute format('update %s set sync_seq = null where sync_seq is null', t);

  -- Pulls ask for one user's rows by change number; the same indexes serve the access checks.
  execute format('create index if not exists %I on %s (user_id, updated_at)', p_table || '_user_updated_idx', t);
  execute format('create index if not exists %I on %s (user_id, sync_seq)', p_table || '_user_sync_seq_idx', t);

  -- On a hosted project the realtime service reads its publication.
  if p_watched
     and exists (select 1 from pg_catalog.pg_publication where pubname = 'supabase_realtime')
     and not exists (select 1 from pg_catalog.pg_publication_tables
                     where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = p_table) then
    execute format('alter publication supabase_realtime add table %s', t);
  end if;
end
$$;
revoke execute on function public.setup_synced_table(text, text, boolean) from public, anon, authenticated;

select public.setup_synced_table('contacts', 'id', true);
select public.setup_synced_table('rel_categories', 'id', true);
select public.setup_synced_table('reminders', 'contact_id', false);
