// Pure pieces of the backend: request parsing, rate limits, passwords.
import { describe, expect, it } from "vitest";
import { RequestError, buildInsert, buildSelect, buildUpdate, parsePrefer, splitList } from "../server/postgrest.ts";
import { TABLES } from "../server/schema.ts";
import { RateLimiter, addressKey, takeAttempt } from "../server/limits.ts";
import { hashPassword, verifyPassword, weakPasswordReasons } from "../server/passwords.ts";
import { hostAllowed, jsonTooDeep, mailboxHostAllowed } from "../server/http.ts";

const q = (s: string) => new URLSearchParams(s);
const contacts = TABLES.contacts;

describe("table requests become parameterised SQL", () => {
  it.each([
    [
      "select=*&user_id=eq.u1&deleted_at=is.null&order=strength.desc",
      ["u1"],
      ['_t."user_id" = $1', '_t."deleted_at" is null', 'order by _t."strength" desc'],
    ],
    [
      "select=id,name&user_id=eq.u1&updated_at=gt.2026-01-01T00:00:00.000Z&order=updated_at.asc",
      ["u1", "2026-01-01T00:00:00.000Z"],
      ['select _t."id", _t."name" from', '_t."updated_at" > $2'],
    ],
    ['id=in.(a,"b,c")&user_id=eq.u1', [["a", "b,c"], "u1"], ['_t."id" = any($1)']],
    ["name=eq.x'; drop table contacts;--", ["x'; drop table contacts;--"], ['_t."name" = $1']],
    ["category_id=not.is.null&limit=5", [], ['not (_t."category_id" is null)', "limit 5"]],
  ])("%s", (query, params, fragments) => {
    const s = buildSelect(contacts, "contacts", q(query));
    expect(s.params).toEqual(params);
    for (const f of fragments) expect(s.sql).toContain(f);
  });

  it.each([
    [1000, "", " limit 1000"],
    [1000, "limit=20", " limit 20"],
    [1000, "limit=5000&offset=1000", " limit 1000 offset 1000"],
    [0, "", null],
    [0, "limit=5000", " limit 5000"],
  ])("answers at most %i rows to %j", (maxRows, query, limit) => {
    const sql = buildSelect(contacts, "contacts", q(query), maxRows).sql;
    if (limit) expect(sql).toContain(limit);
    else expect(sql).not.toContain("limit");
  });

  it.each([
    ["select=nickname", "42703"],
    ["select=id;drop", "PGRST100"],
    ["nickname=eq.1", "42703"],
    ["name=like.x", "PGRST100"],
    ["name=x", "PGRST100"],
    ["order=name.sideways", "PGRST100"],
    ["limit=-1", "PGRST100"],
    ["id=in.a,b", "PGRST100"],
  ])("refuses %s", (query, code) => {
    expect(() => buildSelect(contacts, "contacts", q(query))).toThrowError(RequestError);
    try {
      buildSelect(contacts, "contacts", q(query));
    } catch (e) {
      expect((e as RequestError).code).toBe(code);
    }
  });

  it("upserts only the sent columns, on the named conflict key", () => {
    const s = buildInsert(
      TABLES.reminders,
      "reminders",
      q("on_conflict=user_id,contact_id"),
      parsePrefer("resolution=merge-duplicates"),
      '{"user_id":"u","contact_id":"c","enabled":1}',
      () => ({ user_id: "u", contact_id: "c", enabled: 1 }),
    );
    expect(s.sql).toContain('on conflict ("user_id", "contact_id") do update set "enabled" = excluded."enabled"');
    expect(s.sql).not.toContain("deleted_at");
    expect(s.params).toEqual(['{"user_id":"u","contact_id":"c","enabled":1}']);
    expect(s.sql).toContain("jsonb_build_array($1::jsonb)");
  });

  it("takes the columns of an array push from columns=, without parsing the body", () => {
    const s = buildInsert(
      contacts,
      "contacts",
      q('on_conflict=id&columns="id","user_id","name"'),
      parsePrefer("resolution=merge-duplicates,return=minimal"),
      '[{"id":"a"}]',
      () => {
        throw new Error("parsed");
      },
    );
    expect(s.sql).toMatch(/^insert into public\."contacts" as _t \("id", "user_id", "name"\)/);
    expect(s.returnsRows).toBe(false);
    expect(() =>
      buildInsert(contacts, "contacts", q('columns="id","nick"'), parsePrefer(""), "[]", () => []),
    ).toThrowError(/nick/);
  });

  it("updates from a JSON object only", () => {
    const s = buildUpdate(contacts, "contacts", q("id=eq.a&user_id=eq.u"), parsePrefer(""), {
      name: "甲",
      strength: 3,
    })!;
    expect(s.sql).toContain('set "name" = _p."name", "strength" = _p."strength"');
    expect(s.params).toEqual(['{"name":"甲","strength":3}', "a", "u"]);
    expect(() => buildUpdate(contacts, "contacts", q(""), parsePrefer(""), [{}])).toThrowError(RequestError);
    expect(buildUpdate(contacts, "contacts", q(""), parsePrefer(""), {})).toBeNull();
  });

  it.each([
    ['"id","user_id"', ["id", "user_id"]],
    ["a, b", ["a", "b"]],
    ['"x\\"y",z', ['x"y', "z"]],
  ])("splits the list %s", (text, names) => {
    expect(splitList(text)).toEqual(names);
  });
});

describe("rate limiter", () => {
  it("counts per key within a window and starts again after it", () => {
    let t = 0;
    const limiter = new RateLimiter(() => t);
    const takes = (key: string, n: number) => Array.from({ length: n }, () => limiter.take(key, 2, 60_000).ok);
    expect(takes("a", 3)).toEqual([true, true, false]);
    expect(takes("b", 1)).toEqual([true]);
    t = 30_000;
    expect(limiter.take("a", 2, 60_000)).toEqual({ ok: false, retryAfter: 30 });
    t = 60_000;
    expect(takes("a", 1)).toEqual([true]);
  });

  it("takes back a request once, and only within the window it was counted in", () => {
    let t = 0;
    const limiter = new RateLimiter(() => t);
    const first = limiter.take("a", 1, 60_000);
    expect(limiter.take("a", 1, 60_000).ok).toBe(false);
    if (first.ok) {
      first.undo();
      first.undo();
    }
    expect(limiter.take("a", 1, 60_000).ok).toBe(true);
    expect(limiter.take("a", 1, 60_000).ok).toBe(false);
    const old = limiter.take("b", 1, 60_000);
    t = 60_000;
    expect(limiter.take("b", 1, 60_000).ok).toBe(true);
    if (old.ok) old.undo();
    expect(limiter.take("b", 1, 60_000).ok).toBe(false);
  });
});

describe("callers by address", () => {
  it.each([
    ["203.0.113.7", "203.0.113.7"],
    ["::ffff:203.0.113.7", "203.0.113.7"],
    ["2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"],
    ["2001:db8:1:2::9", "2001:db8:1:2::/64"],
    ["2001:0db8:0001:0002:ffff::1", "2001:db8:1:2::/64"],
    ["2001:db8::1", "2001:db8:0:0::/64"],
    ["::1", "0:0:0:0::/64"],
    ["::", "0:0:0:0::/64"],
    ["2001:db8:1:2:3:4:1.2.3.4", "2001:db8:1:2::/64"],
    ["fe80::1%eth0", "fe80:0:0:0::/64"],
    [undefined, ""],
  ])("counts %s as %s", (address, key) => {
    expect(addressKey(address)).toBe(key);
  });
});

describe("tries at an account's secret", () => {
  const limits = { perAccount: 3, perAddress: 5 };
  /** Makes `n` failed tries and tells which were allowed. */
  const fail = (limiter: RateLimiter, address: string, account: string, n: number) =>
    Array.from({ length: n }, () => takeAttempt(limiter, address, account, limits).ok);

  it("limits one address at one account, but not the account from elsewhere", () => {
    const limiter = new RateLimiter(() => 0);
    expect(fail(limiter, "198.51.100.1", "owner@example.com", 4)).toEqual([true, true, true, false]);
    expect(fail(limiter, "198.51.100.2", "owner@example.com", 1)).toEqual([true]);
  });

  it("caps one address over all accounts; a refused try does not count", () => {
    const limiter = new RateLimiter(() => 0);
    expect(fail(limiter, "198.51.100.1", "a@example.com", 4)).toEqual([true, true, true, false]);
    expect(fail(limiter, "198.51.100.1", "b@example.com", 3)).toEqual([true, true, false]);
    expect(fail(limiter, "198.51.100.1", "c@example.com", 1)).toEqual([false]);
    // Another address in the same IPv6 /64 is the same caller; another /64 is not.
    expect(fail(limiter, "2001:db8:1:2::1", "c@example.com", 5)).toEqual([true, true, true, false, false]);
    expect(fail(limiter, "2001:db8:1:2::2", "d@example.com", 3)).toEqual([true, true, false]);
    expect(fail(limiter, "2001:db8:1:3::1", "d@example.com", 1)).toEqual([true]);
  });

  it("gives a try that succeeded back", () => {
    const limiter = new RateLimiter(() => 0);
    for (let i = 0; i < 10; i++) {
      const r = takeAttempt(limiter, "198.51.100.1", "owner@example.com", limits);
      expect(r.ok).toBe(true);
      if (r.ok) r.succeeded();
    }
    expect(fail(limiter, "198.51.100.1", "owner@example.com", 4)).toEqual([true, true, true, false]);
  });
});

describe("passwords", () => {
  it.each([
    ["Abcdefg!", []],
    ["Abcdef!", ["length"]],
    ["abcdefg!", ["characters"]],
    ["ABCDEFG!", ["characters"]],
    ["Abcdefgh", ["characters"]],
    ["Abcdefg中", []],
    ["Abc 1234", []],
  ])("%s → %j", (password, reasons) => {
    expect(weakPasswordReasons(password)).toEqual(reasons);
  });

  it("stores scrypt hashes that verify only the same password", async () => {
    const h = await hashPassword("Kithra-pass1");
    expect(h).toMatch(/^scrypt\$16384\$8\$1\$/);
    expect(h).not.toContain("Kithra-pass1");
    expect(await verifyPassword("Kithra-pass1", h)).toBe(true);
    expect(await verifyPassword("Kithra-pass2", h)).toBe(false);
    expect(await hashPassword("Kithra-pass1")).not.toBe(h);
  });
});

describe("host names", () => {
  const local = "http://127.0.0.1:54321";
  it.each([
    ["127.0.0.1:54321", local, true],
    ["127.0.0.1:9999", local, true],
    ["localhost:54321", local, true],
    ["LOCALHOST:54321", local, true],
    ["kithra.localhost", local, true],
    ["[::1]:54321", local, true],
    ["127.1.2.3", local, true],
    ["cloud.example.com", "https://cloud.example.com", true],
    ["cloud.example.com:443", "https://cloud.example.com", true],
    ["cloud.example.com:8443", "https://cloud.example.com", false],
    ["cloud.example.com", "http://cloud.example.com:8080", false],
    ["192.168.1.5:54321", "http://192.168.1.5:54321", true],
    ["rebind.example:54321", local, false],
    ["127.0.0.1.rebind.example:54321", local, false],
    ["localhost.:54321", local, false],
    ["0x7f.1:54321", local, false],
    ["", local, false],
    ["a b", local, false],
    ["localhost:54321@evil", local, false],
  ])("%s with the public address %s → %s", (host, publicUrl, ok) => {
    expect(hostAllowed(host, publicUrl)).toBe(ok);
  });

  it.each([
    ["127.0.0.1:54321", true],
    ["localhost:54321", true],
    ["[::1]:54321", true],
    ["127.0.0.1:54322", false],
    ["localhost", false],
    ["kithra.localhost:54321", false],
    ["127.0.0.2:54321", false],
    [undefined, false],
  ])("lets %s read the mailbox: %s", (host, ok) => {
    expect(mailboxHostAllowed(host, 54321)).toBe(ok);
  });
});

describe("JSON depth", () => {
  it.each([
    ["an empty object", "{}", false],
    ["a row as the client sends it", '[{"a":[1,{"b":null}]}]', false],
    ["64 levels", `${"[".repeat(64)}${"]".repeat(64)}`, false],
    ["65 levels", `${"[".repeat(65)}${"]".repeat(65)}`, true],
    ["nested objects", `{"a":${'{"a":'.repeat(70)}1${"}".repeat(71)}`, true],
    ["brackets inside a string", `["${"[".repeat(1000)}"]`, false],
    ["brackets after an escaped quote in a string", `["\\"${"[".repeat(1000)}"]`, false],
    ["brackets after strings ending in a backslash", `[${'"\\\\",'.repeat(3)}${"[".repeat(100)}`, true],
  ])("%s: too deep %s", (_what, text, deep) => {
    expect(jsonTooDeep(text)).toBe(deep);
  });
});
