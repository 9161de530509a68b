-- Change feed. A hosted project follows the tables through its realtime publication; the local
-- backend listens on the channel "kithra_changes". Notifications carry keys, never rows: a
-- contact with long notes does not fit a notify payload (8000 bytes). The backend reads the
-- rows again, as their owner, before it sends them to subscribers.

create or replace function public.notify_row_changes() returns trigger
language plpgsql
set search_path = ''
as $$
declare
  key_column text := tg_argv[0];
  r record;
  owner text := null;
  keys text[] := '{}';
  size int := 0;
  at text := to_char(now() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"');
begin
  for r in execute format(
    'select user_id as u, %I as k from %s order by 1',
    key_column, case tg_op when 'DELETE' then 'old_rows' else 'new_rows' end)
  loop
    if owner is not null and (r.u is distinct from owner or size + char_length(r.k) > 6000) then
      perform pg_notify('kithra_changes', json_build_object(
        'table', tg_table_name, 'type', tg_op, 'user_id', owner, 'keys', keys, 'at', at)::text);
      keys := '{}';
      size := 0;
    end if;
    owner := r.u;
    keys := keys || r.k;
    size := size + char_length(r.k) + 3;
  end loop;
  if owner is not null then
    perform pg_notify('kithra_changes', json_build_object(
      'table', tg_table_name, 'type', tg_op, 'user_id', owner, 'keys', keys, 'at', at)::text);
  end if;
  return null;
end
$$;

do $$
declare
  t record;
begin
  for t in select * from (values ('contacts', 'id'), ('rel_categories', 'id'), ('reminders', 'contact_id'))
             as v(name, key_column) loop
    execute format('drop trigger if exists notify_insert on public.%I', t.name);
    execute format('drop trigger if exists notify_update on public.%I', t.name);
    execute format('drop trigger if exists notify_delete on public.%I', t.name);
    execute format('create trigger notify_insert after insert on public.%I referencing new table as new_rows
                    for each statement execute function public.notify_row_changes(%L)', t.name, t.key_column);
    execute format('create trigger notify_update after update on public.%I referencing new table as new_rows
                    for each statement execute function public.notify_row_changes(%L)', t.name, t.key_column);
    execute format('create trigger notify_delete after delete on public.%I referencing old table as old_rows
                    for each statement execute function public.notify_row_changes(%L)', t.name, t.key_column);
  end loop;
end
$$;

-- On a hosted project the realtime service reads its publication.
do $$
begin
  if exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    if not exists (select 1 from pg_publication_tables where pubname = 'supabase_realtime' and tablename = 'contacts') then
      alter publication supabase_realtime add table public.contacts;
    end if;
    if not exists (select 1 from pg_publication_tables where pubname = 'supabase_realtime' and tablename = 'rel_categories') then
      alter publication supabase_realtime add table public.rel_categories;
    end if;
  end if;
end
$$;
