// A throwaway local cloud at the address the interface is built for (127.0.0.1:54321), its own
// PostgreSQL cluster in a temporary folder; it can be stopped and started again on the same data,
// and read directly in PostgreSQL, past row security.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const CLOUD = new URL("../../../cloud/", import.meta.url).pathname;
export const CLOUD_PORT = 54321;

function portTaken(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

/**
 * `port`: the interface's built-in address by default; 0 for a cloud anywhere else, as a user's
 * own server is (its address and key are in `url` and `anonKey`).
 */
export async function startCloud({ port = CLOUD_PORT } = {}) {
  const server = join(CLOUD, "dist/server/main.js");
  if (!existsSync(server)) throw new Error(`${server} is missing: build the cloud first (cd cloud && npm run build)`);
  if (port !== 0 && (await portTaken(port))) {
    throw new Error(
      `127.0.0.1:${port} is taken: these journeys need the local cloud's address for a throwaway cloud ` +
        "of their own (they run in a private network namespace where the system allows it; else stop `make cloud`)",
    );
  }
  const dir = mkdtempSync(join(tmpdir(), "kithra-journeys-cloud-"));
  // The cluster runs as the postgres user, who must be able to pass through.
  chmodSync(dir, 0o711);
  const instance = join(dir, "instance");
  let child = null;

  async function start() {
    child = spawn("node", [server], {
      env: {
        ...process.env,
        KITHRA_CLOUD_DIR: instance,
        KITHRA_CLOUD_PORT: String(port),
        KITHRA_CLOUD_AUTH_RATE: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_EMAIL: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_ADDRESS: "100000",
        KITHRA_CLOUD_EMAIL_INTERVAL: "0",
      },
      stdio: ["ignore", "pipe", "inherit"],
    });
    const running = child;
    await new Promise((ok, fail) => {
      running.once("exit", (code) => fail(new Error(`the local cloud exited with ${code}`)));
      createInterface({ input: running.stdout }).on("line", (line) => {
        const [name, value] = line.split(/=(.*)/);
        if (name === "KITHRA_SUPABASE_URL") cloud.url = value;
        if (name === "KITHRA_SUPABASE_ANON_KEY") {
          cloud.anonKey = value;
          ok();
        }
      });
    });
  }

  async function stop() {
    const running = child;
    child = null;
    if (!running || running.exitCode !== null || running.signalCode !== null) return;
    const exited = new Promise((r) => running.once("exit", r));
    running.kill("SIGTERM");
    await exited;
  }

  /** Rows of a query on the cloud's database as its superuser: what the cloud really holds. */
  async function sql(query, values = []) {
    const { pgPassword } = JSON.parse(readFileSync(join(instance, "instance.json"), "utf8"));
    const port = Number(readFileSync(join(instance, "pg", "postmaster.pid"), "utf8").split("\n")[3]);
    const { Client } = createRequire(join(CLOUD, "package.json"))("pg");
    const pg = new Client({ host: "127.0.0.1", port, user: "postgres", password: pgPassword, database: "postgres" });
    await pg.connect();
    try {
      return (await pg.query(query, values)).rows;
    } finally {
      await pg.end();
    }
  }

  const cloud = {
    /** Where it answers and its public key, as it printed them. */
    url: "",
    anonKey: "",
    start,
    stop,
    sql,
    async remove() {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
  await start();
  return cloud;
}
