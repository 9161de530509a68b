// A throwaway local cloud (its own PostgreSQL cluster and backend) for the data-layer tests, and
// signed-in clients of it made with the official client.
import { spawn } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

import { createClient, type SupabaseClient, type SupabaseClientOptions } from "@supabase/supabase-js";
import WebSocket from "ws";

const CLOUD = resolve(import.meta.dirname, "../../../cloud");

export interface TestCloud {
  url: string;
  anonKey: string;
  dir: string;
  stop(): Promise<void>;
}

export async function startTestCloud(): Promise<TestCloud> {
  const dir = mkdtempSync(join(tmpdir(), "kithra-ui-cloud-"));
  // The cluster below runs as the postgres user, who must be able to pass through.
  chmodSync(dir, 0o711);
  const child = spawn("node", [join(CLOUD, "dist/server/main.js")], {
    env: {
      ...process.env,
      KITHRA_CLOUD_DIR: join(dir, "instance"),
      KITHRA_CLOUD_PORT: "0",
      KITHRA_CLOUD_AUTH_RATE: "100000",
      KITHRA_CLOUD_ATTEMPTS_PER_EMAIL: "100000",
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const found: Record<string, string> = {};
  await new Promise<void>((ok, fail) => {
    child.once("exit", (code) => fail(new Error(`the local cloud exited with ${code}`)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      const m = /^(KITHRA_SUPABASE_URL|KITHRA_SUPABASE_ANON_KEY)=(.*)$/.exec(line);
      if (m) found[m[1]!] = m[2]!;
      if (found.KITHRA_SUPABASE_URL && found.KITHRA_SUPABASE_ANON_KEY) ok();
    });
  });
  return {
    url: found.KITHRA_SUPABASE_URL!,
    anonKey: found.KITHRA_SUPABASE_ANON_KEY!,
    dir,
    async stop() {
      // A process ended by a signal keeps a null exit code: ask for its signal too.
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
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

/** Another device of the same account, behind a network the test controls. */
export async function signInBehind(cloud: CloudAccess, email: string): Promise<{ client: SupabaseClient; net: Net }> {
  const net: Net = { down: false, cutIn: null, loseReplies: false };
  const client = createClient(
    cloud.url,
    cloud.anonKey,
    clientOptions({
      global: {
        fetch: async (input, init) => {
          if (net.cutIn !== null && net.cutIn-- <= 0) {
            net.cutIn = null;
            net.down = true;
          }
          if (net.down) throw new TypeError("fetch failed");
          const res = await fetch(input, init);
          if (net.loseReplies) throw new TypeError("fetch failed");
          return res;
        },
      },
    }),
  );
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
  return { client, net };
}
