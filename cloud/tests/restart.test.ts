// The backend as `make cloud` runs it, in a process of its own: it survives requests built to
// crash it, and a backend killed outright does not keep the next start from working.
import { afterEach, describe, expect, it } from "vitest";
import pg from "pg";
import { execFile } from "node:child_process";
import { randomUUID } from "node:crypto";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { settingsFromEnv } from "../server/settings.ts";
import { startCloud, type RunningCloud } from "../server/start.ts";
import { startBackend } from "./backend.ts";
import { client, newEmail, now, PASSWORD, rawHttp, stillAnswers } from "./helpers.ts";

/** Running, not merely waiting to be reaped by its parent. */
function alive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(")") + 2));
  } catch {
    return false;
  }
}

let cleanup: (() => Promise<void>)[] = [];
afterEach(async () => {
  for (const f of cleanup.reverse()) await f().catch(() => {});
  cleanup = [];
});

describe("a backend process", () => {
  it("survives request targets that are not URLs, and a killed one does not block the next start", async () => {
    const root = mkdtempSync(join(tmpdir(), "kithra-cloud-restart-"));
    chmodSync(root, 0o711);
    const dir = join(root, "instance");
    cleanup.push(async () => rmSync(root, { recursive: true, force: true }));
    const first = await startBackend(dir);
    cleanup.push(async () => {
      first.child.kill("SIGKILL");
    });
    const host = new URL(first.url).host;
    for (const bytes of [
      `GET //[ HTTP/1.1\r\nhost: ${host}\r\n\r\n`,
      `GET //[ HTTP/1.1\r\nhost: ${host}\r\nconnection: Upgrade\r\nupgrade: websocket\r\nsec-websocket-version: 13\r\nsec-websocket-key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n`,
    ]) {
      expect((await rawHttp(bytes, first.url)).status).toBe(400);
    }
    await stillAnswers(first.url, first.anonKey);

    const settings = { ...settingsFromEnv({}), port: 0, publicUrl: "" };
    const lines: string[] = [];
    // While the backend that started the cluster lives, nobody takes it over.
    await expect(startCloud(dir, settings, (l) => lines.push(l), { fsync: false })).rejects.toThrow(
      /in use by another running backend/,
    );
    await stillAnswers(first.url, first.anonKey);

    const postmaster = Number(readFileSync(join(dir, "pg", "postmaster.pid"), "utf8").split("\n")[0]);
    const exited = new Promise((r) => first.child.once("exit", r));
    first.child.kill("SIGKILL");
    await exited;
    expect(alive(postmaster)).toBe(true);

    const next: RunningCloud = await startCloud(dir, settings, (l) => lines.push(l), { fsync: false });
    cleanup.push(() => next.stop());
    expect(lines.join("\n")).toContain("left running by a backend that ended without stopping it");
    expect(alive(postmaster)).toBe(false);
    await stillAnswers(next.url, next.anonKey);
    await next.stop();
    expect(existsSync(join(dir, "pg", "postmaster.pid"))).toBe(false);
    expect(existsSync(join(dir, "backend.pid"))).toBe(false);
  }, 240_000);

  it("answers a request that PostgreSQL ends under it with 503 and serves again once PostgreSQL is back", async () => {
    const root = mkdtempSync(join(tmpdir(), "kithra-cloud-outage-"));
    chmodSync(root, 0o711);
    const dir = join(root, "instance");
    cleanup.push(async () => rmSync(root, { recursive: true, force: true }));
    const backend = await startBackend(dir);
    cleanup.push(async () => {
      backend.child.kill("SIGKILL");
      await pgCtl(dir, ["-m", "immediate", "-w", "stop"]).catch(() => {});
    });
    const user = client(backend.url, backend.anonKey);
    const { data } = await user.auth.signUp({ email: newEmail(), password: PASSWORD });
    const row = { id: randomUUID(), user_id: data.user!.id, name: "甲", created_at: now(), updated_at: now() };
    expect((await user.from("contacts").insert(row)).error).toBeNull();

    // A superuser holds the row, so that a request to change it waits in PostgreSQL with its
    // connection taken from the pool; then PostgreSQL stops as at a crash.
    const { pgPassword } = JSON.parse(readFileSync(join(dir, "instance.json"), "utf8")) as { pgPassword: string };
    const port = Number(readFileSync(join(dir, "pg", "postmaster.pid"), "utf8").split("\n")[3]);
    const su = () =>
      new pg.Client({ host: "127.0.0.1", port, user: "postgres", password: pgPassword, database: "postgres" });
    const holder = su();
    holder.on("error", () => {});
    await holder.connect();
    await holder.query("begin");
    await holder.query("select id from public.contacts where id = $1 for update", [row.id]);
    // The client's request goes out once it is awaited: Promise.resolve sends it now.
    const waiting = Promise.resolve(user.from("contacts").update({ name: "乙" }).eq("id", row.id));
    const watcher = su();
    await watcher.connect();
    for (;;) {
      const { rows } = await watcher.query(
        "select count(*)::int as n from pg_stat_activity where wait_event_type = 'Lock'",
      );
      if (rows[0].n > 0) break;
    }
    await watcher.end();
    await pgCtl(dir, ["-m", "immediate", "-w", "stop"]);

    const ended = await waiting;
    expect([ended.status, ended.error?.message]).toEqual([503, "the database is unavailable; try again"]);
    // Still running: the next request gets the same answer.
    expect((await user.from("contacts").select("id")).status).toBe(503);

    const log = join(dir, "postgres.log");
    await pgCtl(dir, ["-l", log, "-w", "-o", `-c listen_addresses=127.0.0.1 -p ${port} -k ''`, "start"]);
    await stillAnswers(backend.url, backend.anonKey);
    const { data: after } = await user.from("contacts").update({ name: "丙" }).eq("id", row.id).select("name");
    expect(after).toEqual([{ name: "丙" }]);
  }, 240_000);
});

/** pg_ctl on an instance's cluster, as the postgres user when we are root (PostgreSQL refuses root). */
function pgCtl(dir: string, args: string[]) {
  const bin = join(process.env.KITHRA_PG_BIN ?? "/usr/lib/postgresql/15/bin", "pg_ctl");
  const all = ["-D", join(dir, "pg"), ...args];
  return process.getuid?.() === 0
    ? promisify(execFile)("runuser", ["-u", "postgres", "--", bin, ...all])
    : promisify(execFile)(bin, all);
}
