// A private PostgreSQL 15 cluster for one backend instance. PostgreSQL refuses to run as root,
// so when we are root the cluster belongs to the unprivileged "postgres" user.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { chownSync, existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { randomBytes } from "node:crypto";
import { join } from "node:path";
import { userInfo } from "node:os";

const run = promisify(execFile);
const PG_BIN = process.env.KITHRA_PG_BIN ?? "/usr/lib/postgresql/15/bin";

export interface Cluster {
  dataDir: string;
  port: number;
  superPassword: string;
  stop(): Promise<void>;
}

function asRoot(): boolean {
  return process.getuid?.() === 0;
}

async function pgUserIds(): Promise<{ uid: number; gid: number }> {
  const { stdout } = await run("id", ["-u", "postgres"]);
  const { stdout: g } = await run("id", ["-g", "postgres"]);
  return { uid: Number(stdout.trim()), gid: Number(g.trim()) };
}

async function pgRun(tool: string, args: string[]): Promise<string> {
  const bin = join(PG_BIN, tool);
  const { stdout } = asRoot() ? await run("runuser", ["-u", "postgres", "--", bin, ...args]) : await run(bin, args);
  return stdout;
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const addr = srv.address();
      const port = typeof addr === "object" && addr ? addr.port : 0;
      srv.close(() => resolve(port));
    });
  });
}

/** Which backend process started the cluster: its id and start time (ids are reused). */
interface Owner {
  pid: number;
  started: string | null;
}

const ownerFile = (dataDir: string) => join(dataDir, "..", "backend.pid");

/** A process's state letter and start time (clock ticks since boot), from /proc; null where unreadable. */
function processStat(pid: number): { state: string; started: string } | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return { state: fields[0], started: fields[19] };
  } catch {
    return null;
  }
}

function ownerAlive(o: Owner): boolean {
  try {
    process.kill(o.pid, 0);
  } catch (e) {
    if ((e as NodeJS.ErrnoException).code !== "EPERM") return false;
  }
  if (o.started === null) return true;
  const stat = processStat(o.pid);
  // A killed backend not yet reaped by its parent still has its id: it is gone all the same.
  return !!stat && stat.started === o.started && stat.state !== "Z" && stat.state !== "X";
}

function readOwner(dataDir: string): Owner | null {
  try {
    const o = JSON.parse(readFileSync(ownerFile(dataDir), "utf8")) as Owner;
    return Number.isInteger(o.pid) && o.pid > 0 ? o : null;
  } catch {
    return null;
  }
}

async function clusterRunning(dataDir: string): Promise<boolean> {
  try {
    await pgRun("pg_ctl", ["-D", dataDir, "status"]);
    return true;
  } catch {
    return false;
  }
}

/**
 * A backend that died without stopping its cluster (killed, crashed) leaves the postmaster
 * running, and a new start would fail on it. Stop such a leftover; refuse only when the backend
 * that started it is still alive.
 */
async function stopLeftover(dataDir: string, log: (l: string) => void): Promise<void> {
  // Without the pid file nothing runs; a stale one PostgreSQL clears on its own.
  if (!existsSync(join(dataDir, "postmaster.pid")) || !(await clusterRunning(dataDir))) return;
  const owner = readOwner(dataDir);
  if (owner && ownerAlive(owner)) {
    throw new Error(`this instance is in use by another running backend (process ${owner.pid}); stop that one first`);
  }
  log("stopping the PostgreSQL server left running by a backend that ended without stopping it");
  try {
    await pgRun("pg_ctl", ["-D", dataDir, "-m", "fast", "-w", "-t", "30", "stop"]);
  } catch {
    await pgRun("pg_ctl", ["-D", dataDir, "-m", "immediate", "-w", "-t", "30", "stop"]);
  }
}

/**
 * Creates the cluster in `dataDir` on first use (with a generated superuser password, kept in
 * the instance's folder by the caller) and starts it on a free loopback port, without a Unix
 * socket so that nobody but password holders can connect.
 */
export async function startCluster(
  dataDir: string,
  superPassword: string,
  log: (l: string) => void,
  opts: { fsync?: boolean } = {},
): Promise<Cluster> {
  const fresh = !existsSync(join(dataDir, "PG_VERSION"));
  const owner = asRoot() ? await pgUserIds() : null;
  if (fresh) {
    mkdirSync(dataDir, { recursive: true, mode: 0o700 });
    if (owner) chownSync(dataDir, owner.uid, owner.gid);
    const pwFile = join(dataDir, "..", `.pw-${randomBytes(6).toString("hex")}`);
    writeFileSync(pwFile, superPassword + "\n", { mode: 0o600 });
    if (owner) chownSync(pwFile, owner.uid, owner.gid);
    try {
      log("creating the PostgreSQL cluster");
      await pgRun("initdb", [
        "-D",
        dataDir,
        "-U",
        "postgres",
        "--pwfile",
        pwFile,
        "-A",
        "scram-sha-256",
        "-E",
        "UTF8",
        "--locale=C.UTF-8",
        "--no-instructions",
      ]);
    } finally {
      rmSync(pwFile, { force: true });
    }
  } else if (owner && statSync(dataDir).uid !== owner.uid) {
    throw new Error(`${dataDir} must belong to the postgres user`);
  } else {
    await stopLeftover(dataDir, log);
  }
  const port = await freePort();
  const logFile = join(dataDir, "..", "postgres.log");
  if (owner) {
    writeFileSync(logFile, "", { flag: "a" });
    chownSync(logFile, owner.uid, owner.gid);
  }
  await pgRun("pg_ctl", [
    "-D",
    dataDir,
    "-l",
    logFile,
    "-w",
    "-t",
    "60",
    "-o",
    `-c listen_addresses=127.0.0.1 -p ${port} -k '' -c fsync=${opts.fsync === false ? "off" : "on"}`,
    "start",
  ]);
  const me: Owner = { pid: process.pid, started: processStat(process.pid)?.started ?? null };
  writeFileSync(ownerFile(dataDir), JSON.stringify(me) + "\n");
  let stopped = false;
  return {
    dataDir,
    port,
    superPassword,
    async stop() {
      if (stopped) return;
      stopped = true;
      await pgRun("pg_ctl", ["-D", dataDir, "-m", "fast", "-w", "stop"]);
      if (readOwner(dataDir)?.pid === me.pid) rmSync(ownerFile(dataDir), { force: true });
    },
  };
}

/** Checks that the postgres user can reach `dir` (CI may clone into a private folder). */
export async function assertReachable(dir: string): Promise<void> {
  if (!asRoot()) return;
  try {
    await run("runuser", ["-u", "postgres", "--", "test", "-x", dir]);
  } catch {
    throw new Error(
      `the postgres user cannot reach ${dir}; set KITHRA_CLOUD_DIR to a folder it can reach (for example under /tmp)`,
    );
  }
}

export const currentUser = () => userInfo().username;
