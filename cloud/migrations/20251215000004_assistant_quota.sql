-- Daily use of the assistant per user. Only the function (service role, or the local backend)
-- counts; users can neither read nor change the counter.

create table if not exists public.ai_assist_usage (
  user_id text not null,
  day     text not null,
  count   integer not null default 0,
  primary key (user_id, day)
);

alter table public.ai_assist_usage enable row level security;
revoke all on table public.ai_assist_usage from anon, authenticated;

-- Takes one request from the user's quota for the day; false when the quota is spent.
create or replace function public.ai_assist_take_quota(p_user_id text, p_day text, p_limit integer)
returns boolean
language sql
security definer
set search_path = ''
as $$
  with used as (
    insert into public.ai_assist_usage as u (user_id, day, count) values (p_user_id, p_day, 1)
    on conflict (user_id, day) do update set count = u.count + 1
    returning count
  )
  select count <= p_limit from used
$$;

revoke execute on function public.ai_assist_take_quota(text, text, integer) from public, anon, authenticated;
grant execute on function public.ai_assist_take_quota(text, text, integer) to service_role;
