-- The development mailbox: mail of a development instance is kept here instead of being sent.
create schema if not exists dev;
create table if not exists dev.mailbox (
  seq        bigserial primary key,
  recipient  text not null,
  subject    text not null,
  body       text not null,
  sent_at    timestamptz not null default now()
);
