// A throwaway local cloud (its own PostgreSQL cluster and backend) for the data-layer tests, and
// signed-in clients of it made with the official client.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { createClient, type SupabaseClient, type SupabaseClientOptions } from "@supabase/supabase-js";
import WebSocket from "ws";

const CLOUD = resolve(import.meta.dirname, "../../../cloud");

export interface TestCloud {
  url: string;
  anonKey: string;
  dir: string;
  /** Stops PostgreSQL as a crash would (immediate shutdown); the backend keeps running. */
  stopDatabase(): Promise<void>;
  /** Starts PostgreSQL again on the data and the port it had. */
  startDatabase(): Promise<void>;
  /** Kills the backend process; PostgreSQL keeps running. */
  killBackend(): Promise<void>;
  /** Starts the backend again on the same instance and address. */
  startBackend(): Promise<void>;
  stop(): Promise<void>;
}

const pgCtl = promisify(execFile);
const PG_BIN = process.env.KITHRA_PG_BIN ?? "/usr/lib/postgresql/15/bin";

/** pg_ctl on the instance's cluster, as the postgres user when we are root (as the backend runs it). */
function pgCtlRun(args: string[]) {
  const bin = join(PG_BIN, "pg_ctl");
  return process.getuid?.() === 0 ? pgCtl("runuser", ["-u", "postgres", "--", bin, ...args]) : pgCtl(bin, args);
}

async function stopProcess(child: ChildProcess, signal: NodeJS.Signals) {
  // A process ended by a signal keeps a null exit code: ask for its signal too.
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once("exit", r));
  child.kill(signal);
  await exited;
}

/** A loopback port nobody listens on now. */
export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolvePort(port));
    });
  });
}

/** A throwaway cloud; `port` fixes the backend's address, so that it can be started again there. */
export async function startTestCloud(port = 0): Promise<TestCloud> {
  const dir = mkdtempSync(join(tmpdir(), "kithra-ui-cloud-"));
  // The cluster below runs as the postgres user, who must be able to pass through.
  chmodSync(dir, 0o711);
  const cluster = join(dir, "instance", "pg");
  let child: ChildProcess | null = null;
  let pgPort = 0;
  const found: Record<string, string> = {};

  async function startBackend() {
    const started = spawn("node", [join(CLOUD, "dist/server/main.js")], {
      env: {
        ...process.env,
        KITHRA_CLOUD_DIR: join(dir, "instance"),
        KITHRA_CLOUD_PORT: String(port),
        KITHRA_CLOUD_AUTH_RATE: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_EMAIL: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_ADDRESS: "100000",
      },
      stdio: ["ignore", "pipe", "inherit"],
    });
    child = started;
    const seen: Record<string, string> = {};
    await new Promise<void>((ok, fail) => {
      started.once("exit", (code) => fail(new Error(`the local cloud exited with ${code}`)));
      createInterface({ input: started.stdout }).on("line", (line) => {
        const m = /^(KITHRA_SUPABASE_URL|KITHRA_SUPABASE_ANON_KEY)=(.*)$/.exec(line);
        if (m) seen[m[1]!] = m[2]!;
        if (seen.KITHRA_SUPABASE_URL && seen.KITHRA_SUPABASE_ANON_KEY) ok();
      });
    });
    Object.assign(found, seen);
  }

  await startBackend();
  return {
    url: found.KITHRA_SUPABASE_URL!,
    anonKey: found.KITHRA_SUPABASE_ANON_KEY!,
    dir,
    async stopDatabase() {
      pgPort = Number(readFileSync(join(cluster, "postmaster.pid"), "utf8").split("\n")[3]);
      await pgCtlRun(["-D", cluster, "-m", "immediate", "-w", "stop"]);
    },
    async startDatabase() {
      const options = `-c listen_addresses=127.0.0.1 -p ${pgPort} -k ''`;
      await pgCtlRun(["-D", cluster, "-l", join(dir, "instance", "postgres.log"), "-w", "-o", options, "start"]);
    },
    killBackend: () => stopProcess(child!, "SIGKILL"),
    startBackend,
    async stop() {
      if (child) await stopProcess(child, "SIGTERM");
      // A killed backend leaves its cluster running.
      await pgCtlRun(["-D", cluster, "-m", "immediate", "-w", "stop"]).catch(() => {});
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export interface CloudAccess {
  url: string;
  anonKey: string;
  dir: string;
}

/** Node 20 has no WebSocket of its own; the realtime client takes the one from `ws`. */
export function clientOptions(extra: SupabaseClientOptions<"public"> = {}): SupabaseClientOptions<"public"> {
  return {
    ...extra,
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  };
}

export function newClient(cloud: CloudAccess): SupabaseClient {
  return createClient(cloud.url, cloud.anonKey, clientOptions());
}

export const PASSWORD = "Kithra-test-1!";

/** A new account, signed in on a new client ("a device"). */
export async function signUp(cloud: CloudAccess): Promise<{ client: SupabaseClient; userId: string; email: string }> {
  const client = newClient(cloud);
  const email = `u-${crypto.randomUUID()}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: PASSWORD });
  if (error || !data.user || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { client, userId: data.user.id, email };
}

/** Another device of the same account. */
export async function signIn(cloud: CloudAccess, email: string): Promise<SupabaseClient> {
  const client = newClient(cloud);
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
  return client;
}

interface PgClient {
  connect(): Promise<void>;
  query(sql: string, values?: unknown[]): Promise<{ rows: Record<string, unknown>[] }>;
  end(): Promise<void>;
}

/** Runs SQL on the cloud's database as its superuser, past row security: what the cloud really holds. */
export async function cloudSql(cloud: CloudAccess, sql: string, values: unknown[] = []) {
  return instanceSql(join(cloud.dir, "instance"), sql, values);
}

/** Rows of a query as the database's superuser, past row security, on the cloud of an instance folder. */
export async function instanceSql(instance: string, sql: string, values: unknown[] = []) {
  const { pgPassword } = JSON.parse(readFileSync(join(instance, "instance.json"), "utf8")) as { pgPassword: string };
  const port = Number(readFileSync(join(instance, "pg", "postmaster.pid"), "utf8").split("\n")[3]);
  const { Client } = createRequire(join(CLOUD, "package.json"))("pg") as {
    Client: new (o: object) => PgClient;
  };
  const pg = new Client({ host: "127.0.0.1", port, user: "postgres", password: pgPassword, database: "postgres" });
  await pg.connect();
  try {
    return (await pg.query(sql, values)).rows;
  } finally {
    await pg.end();
  }
}

/**
 * A device's network, switched by tests: `down` refuses every request before it leaves; `cutIn`
 * lets that many more requests through and then goes down; `loseReplies` lets requests reach the
 * cloud but loses their answers (the cloud did the work, the device cannot know).
 */
export interface Net {
  down: boolean;
  cutIn: number | null;
  loseReplies: boolean;
}

/** Another device of the same account, whose requests all go through `fetchImpl`. */
export async function signInWithFetch(
  cloud: CloudAccess,
  email: string,
  fetchImpl: typeof fetch,
): Promise<SupabaseClient> {
  const client = createClient(cloud.url, cloud.anonKey, clientOptions({ global: { fetch: fetchImpl } }));
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
  return client;
}

/** Another device of the same account, behind a network the test controls. */
export async function signInBehind(cloud: CloudAccess, email: string): Promise<{ client: SupabaseClient; net: Net }> {
  const net: Net = { down: false, cutIn: null, loseReplies: false };
  const client = await signInWithFetch(cloud, email, async (input, init) => {
    if (net.cutIn !== null && net.cutIn-- <= 0) {
      net.cutIn = null;
      net.down = true;
    }
    if (net.down) throw new TypeError("fetch failed");
    const res = await fetch(input, init);
    if (net.loseReplies) throw new TypeError("fetch failed");
    return res;
  });
  return { client, net };
}
