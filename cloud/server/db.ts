// Connections to the database: an admin pool (auth tables, change feed, quota) and the
// "authenticator" pool that runs every table request under the caller's role. The database is
// either the development instance's private cluster or one its owner already runs (production).
import pg from "pg";
import { readFileSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";

const here = dirname(fileURLToPath(import.meta.url));
// Compiled code runs from dist/server; the SQL files stay in the source tree.
const cloudRoot = here.includes(`${join("dist", "server")}`) ? join(here, "..", "..") : join(here, "..");
export const MIGRATIONS_DIR = join(cloudRoot, "migrations");
const BOOTSTRAP_SQL = join(cloudRoot, "server", "bootstrap.sql");
const DEV_MAILBOX_SQL = join(cloudRoot, "server", "dev-mailbox.sql");

/** The oldest PostgreSQL the tables and access rules are written for. */
export const MIN_PG_MAJOR = 15;

export interface Database {
  admin: pg.Pool;
  api: pg.Pool;
  /** How to connect as the admin role (the change feed holds a connection of its own). */
  adminConfig: pg.ClientConfig;
  close(): Promise<void>;
}

/**
 * A postgresql:// URL as connection settings; the password is given apart (it lives in a file of
 * its own), a password inside the URL is refused so that it does not end up in settings or logs.
 */
export function connectionFromUrl(url: string, password: string): pg.ClientConfig {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    throw new Error("the database URL is not a valid URL (postgresql://role@host:port/database)");
  }
  if (u.protocol !== "postgresql:" && u.protocol !== "postgres:") {
    throw new Error("the database URL must start with postgresql://");
  }
  if (u.password) throw new Error("the database URL must not hold the password; put it in the password file");
  const database = decodeURIComponent(u.pathname.replace(/^\//, ""));
  const user = decodeURIComponent(u.username);
  if (!database || !user)
    throw new Error("the database URL must name the role and the database (postgresql://role@host/database)");
  const socketDir = u.searchParams.get("host");
  const sslmode = u.searchParams.get("sslmode") ?? "disable";
  if (!["disable", "require", "verify-ca", "verify-full"].includes(sslmode)) {
    throw new Error(`sslmode=${sslmode} is not supported; use disable, require, verify-ca or verify-full`);
  }
  return {
    host: socketDir || decodeURIComponent(u.hostname.replace(/^\[|\]$/g, "")) || "localhost",
    port: u.port ? Number(u.port) : 5432,
    database,
    user,
    password,
    ssl: sslmode === "disable" ? false : sslmode === "require" ? { rejectUnauthorized: false } : true,
  };
}

/** The development instance's private cluster, as its superuser. */
export function localConnection(port: number, pgPassword: string): pg.ClientConfig {
  return { host: "127.0.0.1", port, database: "postgres", user: "postgres", password: pgPassword };
}

export function openDatabase(port: number, pgPassword: string, authenticatorPassword: string): Database {
  return connectDatabase(localConnection(port, pgPassword), authenticatorPassword);
}

export function connectDatabase(adminConfig: pg.ClientConfig, authenticatorPassword: string): Database {
  const admin = new pg.Pool({ ...adminConfig, max: 4 });
  const api = new pg.Pool({ ...adminConfig, user: "authenticator", password: authenticatorPassword, max: 8 });
  // An idle client that loses its connection must not take the process down.
  admin.on("error", () => {});
  api.on("error", () => {});
  // Nor one that a request holds: besides failing that request's query, a client whose connection
  // ends (the server stopped, crashed or restarted) raises an error event, which the pool listens
  // for only while the client is idle. The request answers the failure; the pool drops the client.
  for (const pool of [admin, api]) pool.on("connect", (client) => client.on("error", () => {}));
  return {
    admin,
    api,
    adminConfig,
    async close() {
      await Promise.all([admin.end(), api.end()]);
    },
  };
}

export const knownMigrations = () =>
  readdirSync(MIGRATIONS_DIR)
    .filter((f) => f.endsWith(".sql"))
    .sort();

/** Why this server cannot run on a database, or null: too old a PostgreSQL, or newer migrations. */
export function databaseProblem(serverVersionNum: number, recorded: string[], known: string[]): string | null {
  const major = Math.floor(serverVersionNum / 10000);
  if (major < MIN_PG_MAJOR) {
    return `the database runs PostgreSQL ${major}, older than this server needs (${MIN_PG_MAJOR} or later); upgrade PostgreSQL first`;
  }
  const knownSet = new Set(known);
  const unknown = recorded.filter((v) => !knownSet.has(v)).sort();
  if (unknown.length) {
    return (
      `the database has changes from a newer Kithra server (${unknown.join(", ")}) that this one does not know; ` +
      "install that version or a later one instead"
    );
  }
  return null;
}

/** Refuses (throws) a database this server must not touch; see databaseProblem. */
export async function checkDatabase(admin: pg.Pool): Promise<void> {
  const { rows } = await admin.query<{ v: string; has: boolean }>(
    "select current_setting('server_version_num') as v, to_regclass('auth.schema_migrations') is not null as has",
  );
  const recorded = rows[0].has
    ? (await admin.query<{ version: string }>("select version from auth.schema_migrations")).rows.map((r) => r.version)
    : [];
  const problem = databaseProblem(Number(rows[0].v), recorded, knownMigrations());
  if (problem) throw new Error(problem);
}

/**
 * Roles, auth functions and tables (and the mailbox in development), then every migration not
 * applied yet, in name order, each in a transaction of its own and recorded with it.
 */
export async function bootstrap(
  admin: pg.Pool,
  authenticatorPassword: string,
  opts: { devMailbox?: boolean } = { devMailbox: true },
): Promise<string[]> {
  const c = await admin.connect();
  const applied: string[] = [];
  try {
    await c.query("select pg_advisory_lock(4242)");
    await c.query(readFileSync(BOOTSTRAP_SQL, "utf8"));
    if (opts.devMailbox) await c.query(readFileSync(DEV_MAILBOX_SQL, "utf8"));
    // Generated by us ([A-Za-z0-9_-] only) and escaped; ALTER ROLE takes no bind parameters.
    await c.query(`alter role authenticator password ${c.escapeLiteral(authenticatorPassword)}`);
    const done = new Set(
      (await c.query<{ version: string }>("select version from auth.schema_migrations")).rows.map((r) => r.version),
    );
    for (const file of knownMigrations()) {
      if (done.has(file)) continue;
      await c.query("begin");
      try {
        await c.query(readFileSync(join(MIGRATIONS_DIR, file), "utf8"));
        await c.query("insert into auth.schema_migrations (version) values ($1)", [file]);
        await c.query("commit");
        applied.push(file);
      } catch (e) {
        await c.query("rollback");
        throw new Error(`migration ${file} failed: ${(e as Error).message}`);
      }
    }
  } finally {
    await c.query("select pg_advisory_unlock(4242)").catch(() => {});
    c.release();
  }
  return applied;
}
