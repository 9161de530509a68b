// The server as its owner runs it: production settings in one file, a PostgreSQL cluster of the
// owner's (made here, with a role and a database as the README has them made), and mail through a
// real SMTP server with STARTTLS and a password.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import pg from "pg";
import { randomBytes } from "node:crypto";
import { chmodSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { MIGRATIONS_DIR } from "../server/db.ts";
import { freePort, startCluster, type Cluster } from "../server/postgres.ts";
import { refusedStart, startBackend, type Backend } from "./backend.ts";
import { client, newEmail, PASSWORD, waitFor } from "./helpers.ts";
import { startSink, type Sink } from "./smtp-sink.ts";

const SMTP_USER = "kithra-mailer";
const SMTP_PASSWORD = "mail-" + randomBytes(6).toString("hex");

let root = "";
let cluster: Cluster;
let su: pg.Client;
let sink: Sink;
let dbPasswordFile = "";
let stateDir = "";
const dbPassword = randomBytes(12).toString("hex");
const running: Backend[] = [];
/** Every line any of the servers wrote, for the check that the logs keep no private data. */
let logs = "";

/** The settings file a self-hoster writes, with `over` changing or adding lines. */
function settingsFile(port: number, over: Record<string, string> = {}): string {
  const lines: Record<string, string> = {
    KITHRA_CLOUD_MODE: "production",
    KITHRA_CLOUD_HOST: "127.0.0.1",
    KITHRA_CLOUD_PORT: String(port),
    KITHRA_CLOUD_PUBLIC_URL: `http://127.0.0.1:${port}`,
    KITHRA_CLOUD_DATABASE_URL: `postgresql://kithra@127.0.0.1:${cluster.port}/kithra`,
    KITHRA_CLOUD_DATABASE_PASSWORD_FILE: dbPasswordFile,
    KITHRA_CLOUD_STATE_DIR: stateDir,
    KITHRA_SMTP_HOST: "127.0.0.1",
    KITHRA_SMTP_PORT: String(sink.port),
    KITHRA_SMTP_SECURITY: "starttls",
    KITHRA_SMTP_USER: SMTP_USER,
    KITHRA_SMTP_PASSWORD: SMTP_PASSWORD,
    KITHRA_SMTP_CA_FILE: sink.caFile,
    KITHRA_SMTP_FROM: '"Kithra" <kithra@example.org>',
    // One address gets a confirmation and then a reset code at once here.
    KITHRA_CLOUD_EMAIL_INTERVAL: "0",
    ...over,
  };
  const file = join(root, `cloud-${port}.conf`);
  const text =
    "# Kithra server\n" +
    Object.entries(lines)
      .map(([k, v]) => `${k}=${v}`)
      .join("\n") +
    "\n";
  writeFileSync(file, text, { mode: 0o600 });
  return file;
}

async function serve(over: Record<string, string> = {}): Promise<Backend> {
  const port = await freePort();
  const b = await startBackend(null, { KITHRA_CLOUD_CONFIG: settingsFile(port, over) });
  running.push(b);
  return b;
}

async function stop(b: Backend) {
  await b.stop();
  logs += b.output();
}

const recorded = async () =>
  (
    await su.query<{ version: string; applied_at: Date }>(
      "select version, applied_at from auth.schema_migrations order by version",
    )
  ).rows;

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), "kithra-selfhost-"));
  chmodSync(root, 0o711);
  // The owner's cluster, with a role that owns its database and may create roles.
  cluster = await startCluster(join(root, "existing-pg"), "super-" + dbPassword, () => {}, { fsync: false });
  su = new pg.Client({
    host: "127.0.0.1",
    port: cluster.port,
    user: "postgres",
    password: cluster.superPassword,
    database: "postgres",
  });
  await su.connect();
  await su.query(`create role kithra login createrole password '${dbPassword}'`);
  await su.query("create database kithra owner kithra");
  await su.end();
  su = new pg.Client({
    host: "127.0.0.1",
    port: cluster.port,
    user: "postgres",
    password: cluster.superPassword,
    database: "kithra",
  });
  await su.connect();
  dbPasswordFile = join(root, "db-password");
  writeFileSync(dbPasswordFile, dbPassword + "\n", { mode: 0o600 });
  stateDir = join(root, "state");
  sink = await startSink(root, SMTP_USER, SMTP_PASSWORD);
}, 240_000);

afterAll(async () => {
  for (const b of running) await stop(b).catch(() => {});
  await sink?.close();
  await su?.end().catch(() => {});
  await cluster?.stop();
  if (root) rmSync(root, { recursive: true, force: true });
});

describe("a self-hosted server", () => {
  let server: Backend;

  it("applies every migration at its first start, each once, and none again when restarted", async () => {
    const first = await serve();
    const files = readdirSync(MIGRATIONS_DIR)
      .filter((f) => f.endsWith(".sql"))
      .sort();
    expect(first.output()).toContain(`applied migrations: ${files.join(", ")}`);
    const before = await recorded();
    expect(before.map((r) => r.version)).toEqual(files);
    // The signing secret was made at the first start, for the service's eyes only.
    expect(statSync(join(stateDir, "secrets.json")).mode & 0o777).toBe(0o600);
    const secrets = readFileSync(join(stateDir, "secrets.json"), "utf8");
    await stop(first);

    server = await serve();
    expect(server.output()).toContain("the database is up to date");
    expect(server.output()).not.toContain("applied migrations");
    expect(await recorded()).toEqual(before);
    expect(readFileSync(join(stateDir, "secrets.json"), "utf8")).toBe(secrets);
    expect(server.anonKey).toBe(first.anonKey);
  });

  it("answers health and readiness, and has no development mailbox or key", async () => {
    const answers = await Promise.all(
      ["/health", "/ready", "/dev/mailbox"].map(async (p) => (await fetch(server.url + p)).status),
    );
    expect(answers).toEqual([200, 200, 404]);
    const devKey = JSON.parse(readFileSync(new URL("../local-defaults.json", import.meta.url), "utf8"))
      .KITHRA_SUPABASE_ANON_KEY as string;
    const settings = (key: string) => fetch(`${server.url}/auth/v1/settings`, { headers: { apikey: key } });
    expect([(await settings(devKey)).status, (await settings(server.anonKey)).status]).toEqual([401, 200]);
  });

  it("confirms a sign-up from the link in the mail, written in the language the app asked for", async () => {
    const email = newEmail();
    const app = client(server.url, server.anonKey);
    const german = client(server.url, server.anonKey, undefined, { "Accept-Language": "de" });
    const { data, error } = await german.auth.signUp({ email, password: PASSWORD });
    expect(error).toBeNull();
    expect(data.session).toBeNull();
    expect((await app.auth.signInWithPassword({ email, password: PASSWORD })).error?.code).toBe("email_not_confirmed");

    const mail = await waitFor(sink.mails, (m) => m.to.includes(email), "the confirmation mail");
    expect(mail.subject).toBe("Kithra: Bitte bestätige deine E-Mail-Adresse");
    expect(Object.keys(mail.parts).sort()).toEqual(["text/html", "text/plain"]);
    expect(mail.charsets["text/plain"]).toBe("utf-8");
    const link = /https?:\/\/\S+/.exec(mail.parts["text/plain"])![0];
    expect(link.startsWith(`${server.url}/auth/v1/verify?`)).toBe(true);
    expect(mail.parts["text/html"]).toContain(`href="${link.replace(/&/g, "&amp;")}"`);
    expect((await fetch(link)).status).toBe(200);

    const signedIn = await app.auth.signInWithPassword({ email, password: PASSWORD });
    expect(signedIn.error).toBeNull();
    expect(signedIn.data.session?.user.email).toBe(email);
  });

  it("resets a password with the code from the mail", async () => {
    const email = newEmail();
    const setup = client(server.url, server.anonKey);
    await setup.auth.signUp({ email, password: PASSWORD });
    const link = /https?:\/\/\S+/.exec(
      (await waitFor(sink.mails, (m) => m.to.includes(email), "the confirmation mail")).parts["text/plain"],
    )![0];
    await fetch(link);

    const app = client(server.url, server.anonKey, undefined, { "Accept-Language": "zh-CN,zh;q=0.9" });
    expect((await app.auth.resetPasswordForEmail(email)).error).toBeNull();
    const mail = await waitFor(sink.mails, (m) => m.to.includes(email) && m.subject.includes("验证码"), "the code");
    expect(mail.subject).toBe("Kithra：密码重置验证码");
    const code = /\d{6}/.exec(mail.parts["text/plain"])![0];
    expect(mail.parts["text/html"]).toContain(code);

    const verified = await app.auth.verifyOtp({ email, token: code, type: "recovery" });
    expect(verified.error).toBeNull();
    const fresh = "Fresh-pass2!";
    expect((await app.auth.updateUser({ password: fresh })).error).toBeNull();
    await app.auth.signOut();
    const other = client(server.url, server.anonKey);
    expect((await other.auth.signInWithPassword({ email, password: PASSWORD })).error?.code).toBe(
      "invalid_credentials",
    );
    expect((await other.auth.signInWithPassword({ email, password: fresh })).error).toBeNull();
  });

  it("fails a sign-up whose mail the SMTP server refuses, and keeps the address free", async () => {
    const wrong = await serve({ KITHRA_SMTP_PASSWORD: "not-the-password" });
    const email = newEmail();
    const { data, error } = await client(wrong.url, wrong.anonKey).auth.signUp({ email, password: PASSWORD });
    expect(data.user).toBeNull();
    expect(error?.status).toBe(500);
    expect(error?.message).toBe(
      `The confirmation e-mail could not be sent: the mail server 127.0.0.1:${sink.port} did not accept the SMTP user name or password.`,
    );
    expect(wrong.output()).toContain("mail not sent: the mail server");
    const retry = await client(server.url, server.anonKey).auth.signUp({ email, password: PASSWORD });
    expect([retry.error, retry.data.user?.identities?.length]).toEqual([null, 1]);
    await stop(wrong);
  });

  it("closed to sign-up, says so in its auth settings and refuses new accounts", async () => {
    const closed = await serve({ KITHRA_CLOUD_SIGNUP: "0" });
    const settings = (await (
      await fetch(`${closed.url}/auth/v1/settings`, { headers: { apikey: closed.anonKey } })
    ).json()) as { disable_signup: boolean };
    expect(settings.disable_signup).toBe(true);
    const mails = sink.mails.length;
    const { error } = await client(closed.url, closed.anonKey).auth.signUp({ email: newEmail(), password: PASSWORD });
    expect([error?.status, error?.message]).toEqual([422, "Signups not allowed for this instance"]);
    expect(sink.mails.length).toBe(mails);
    await stop(closed);
  });

  it.each([
    ["a database with changes of a newer server", {}, "changes from a newer Kithra server (29990101000000_later.sql)"],
    ["a password file others can read", { mode: 0o644 }, "can be read by others (mode 644)"],
    [
      "settings without a database",
      { KITHRA_CLOUD_DATABASE_URL: "" },
      "these settings are missing: KITHRA_CLOUD_DATABASE_URL",
    ],
  ] as const)("refuses to start on %s, saying why", async (_, over, message) => {
    const future = message.includes("newer");
    if (future) await su.query("insert into auth.schema_migrations (version) values ('29990101000000_later.sql')");
    if ("mode" in over) chmodSync(dbPasswordFile, over.mode);
    try {
      const env = "mode" in over || future ? {} : over;
      const { code, output } = await refusedStart({ KITHRA_CLOUD_CONFIG: settingsFile(await freePort(), env) });
      expect(code).toBe(1);
      expect(output).toContain(`could not start: `);
      expect(output).toContain(message);
      logs += output;
    } finally {
      if (future) await su.query("delete from auth.schema_migrations where version = '29990101000000_later.sql'");
      chmodSync(dbPasswordFile, 0o600);
    }
  });

  it("writes no addresses, codes or passwords to its log", async () => {
    logs += server.output();
    const secrets = [dbPassword, SMTP_PASSWORD, PASSWORD, "@example.com"];
    for (const m of sink.mails) secrets.push(...(/\d{6}/.exec(m.parts["text/plain"]) ?? []));
    expect(sink.mails.length).toBeGreaterThan(2);
    expect(secrets.filter((s) => logs.includes(s))).toEqual([]);
  });
});
