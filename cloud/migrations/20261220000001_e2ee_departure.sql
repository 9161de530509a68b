-- Turning end-to-end encryption off leaves a departure mark beside the account: a statement sealed
-- with the account's key (the same envelope as the verifier), naming the account and the salt the
-- key came from. Only a device that holds the key can write a mark the other devices accept, so a
-- session alone (a stolen token) cannot switch encryption off: a device that finds the account's
-- e2ee_config row gone without a valid mark keeps sealing and tells its user.

create table if not exists public.e2ee_departure (
  user_id    text primary key check (char_length(user_id) <= 128),
  salt       text check (char_length(salt) <= 64),
  mark       text check (char_length(mark) <= 4096),
  updated_at text
);

alter table public.e2ee_departure enable row level security;
revoke all on table public.e2ee_departure from anon;
grant select, insert, update, delete on table public.e2ee_departure to authenticated;
grant all on table public.e2ee_departure to service_role;

drop policy if exists "own rows: select" on public.e2ee_departure;
drop policy if exists "own rows: insert" on public.e2ee_departure;
drop policy if exists "own rows: update" on public.e2ee_departure;
drop policy if exists "own rows: delete" on public.e2ee_departure;
create policy "own rows: select" on public.e2ee_departure for select to authenticated
  using (user_id = (select auth.uid())::text);
create policy "own rows: insert" on public.e2ee_departure for insert to authenticated
  with check (user_id = (select auth.uid())::text);
create policy "own rows: update" on public.e2ee_departure for update to authenticated
  using (user_id = (select auth.uid())::text)
  with check (user_id = (select auth.uid())::text);
create policy "own rows: delete" on public.e2ee_departure for delete to authenticated
  using (user_id = (select auth.uid())::text);
