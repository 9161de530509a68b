-- Each signed-in user reaches only the rows whose user_id is their own id; anonymous callers
-- reach nothing. auth.uid() is wrapped in a sub-select so it is evaluated once per statement.

alter table public.contacts       enable row level security;
alter table public.rel_categories enable row level security;
alter table public.reminders      enable row level security;
alter table public.e2ee_config    enable row level security;

revoke all on table public.contacts, public.rel_categories, public.reminders, public.e2ee_config from anon;
grant select, insert, update, delete
  on table public.contacts, public.rel_categories, public.reminders, public.e2ee_config to authenticated;
grant all on table public.contacts, public.rel_categories, public.reminders, public.e2ee_config to service_role;

do $$
declare
  t text;
begin
  foreach t in array array['contacts', 'rel_categories', 'reminders', 'e2ee_config'] loop
    execute format('drop policy if exists "own rows: select" on public.%I', t);
    execute format('drop policy if exists "own rows: insert" on public.%I', t);
    execute format('drop policy if exists "own rows: update" on public.%I', t);
    execute format('drop policy if exists "own rows: delete" on public.%I', t);
    execute format($p$create policy "own rows: select" on public.%I for select to authenticated
                     using (user_id = (select auth.uid())::text)$p$, t);
    execute format($p$create policy "own rows: insert" on public.%I for insert to authenticated
                     with check (user_id = (select auth.uid())::text)$p$, t);
    execute format($p$create policy "own rows: update" on public.%I for update to authenticated
                     using (user_id = (select auth.uid())::text)
                     with check (user_id = (select auth.uid())::text)$p$, t);
    execute format($p$create policy "own rows: delete" on public.%I for delete to authenticated
                     using (user_id = (select auth.uid())::text)$p$, t);
  end loop;
end
$$;
