import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

/**
 * Starts the host's development server, which serves the compiled-in dist with the host's
 * start script injected, and hands its address to the tests through KITHRA_URL. The server keeps
 * its data in a temporary folder (XDG_DATA_HOME, XDG_STATE_HOME), named to the tests through
 * KITHRA_DATA_HOME and removed at the end. KITHRA_SERVE overrides where the binary is looked for.
 * Beside it, the same dist as plain static files (the browser edition, as `make web-serve` serves
 * it) at KITHRA_WEB_URL, and the local cloud, whose instance folder is named by KITHRA_CLOUD_INSTANCE.
 */
export default async function globalSetup(): Promise<() => Promise<void>> {
  const binary = process.env.KITHRA_SERVE ?? resolve(import.meta.dirname, "../../build/kithra-serve");
  if (!existsSync(binary)) {
    throw new Error(`kithra-serve not found at ${binary}: build the host first, or set KITHRA_SERVE`);
  }

  const home = mkdtempSync(join(tmpdir(), "kithra-e2e-"));
  // A throwaway cloud below runs its cluster as the postgres user, who must pass through.
  chmodSync(home, 0o711);
  const removeHome = () => rmSync(home, { recursive: true, force: true });
  const dataHome = join(home, "data");
  const server = spawn(binary, ["--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_STATE_HOME: join(home, "state") },
  });
  let url: string;
  try {
    url = await firstLine(server, "kithra-serve");
  } catch (error) {
    removeHome();
    throw error;
  }
  if (!/^https?:\/\//.test(url)) {
    server.kill("SIGKILL");
    removeHome();
    throw new Error(`kithra-serve printed ${JSON.stringify(url)} instead of its URL`);
  }
  process.env.KITHRA_URL = url;
  process.env.KITHRA_DATA_HOME = dataHome;

  // The interface is built to talk to the local cloud's address; start a throwaway one there
  // unless a developer's `make cloud` already answers.
  let cloud: ChildProcess | null = null;
  if (!(await answers(CLOUD_URL))) {
    process.env.KITHRA_CLOUD_INSTANCE = join(home, "cloud");
    cloud = spawn("node", [resolve(import.meta.dirname, "../../cloud/dist/server/main.js")], {
      stdio: ["ignore", "pipe", "inherit"],
      env: {
        ...process.env,
        KITHRA_CLOUD_DIR: join(home, "cloud"),
        KITHRA_CLOUD_PORT: new URL(CLOUD_URL).port,
        KITHRA_CLOUD_AUTH_RATE: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_EMAIL: "100000",
        KITHRA_CLOUD_ATTEMPTS_PER_ADDRESS: "100000",
        KITHRA_CLOUD_EMAIL_INTERVAL: "0",
      },
    });
    cloud.stdout!.resume();
    for (let i = 0; i < 600 && !(await answers(CLOUD_URL)); i++) await new Promise((r) => setTimeout(r, 100));
  } else {
    // A developer's `make cloud`.
    process.env.KITHRA_CLOUD_INSTANCE ??=
      process.env.KITHRA_CLOUD_DIR ?? resolve(import.meta.dirname, "../../.kithra-cloud");
  }
  process.env.KITHRA_CLOUD_URL = CLOUD_URL;

  const web = spawn("node", [resolve(import.meta.dirname, "../web/serve.mjs"), "--root", DIST, "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    process.env.KITHRA_WEB_URL = await firstLine(web, "the static server");
  } catch (error) {
    await stop(server);
    if (cloud) await stop(cloud);
    removeHome();
    throw error;
  }

  return async () => {
    await stop(web);
    await stop(server);
    if (cloud) await stop(cloud);
    removeHome();
  };
}

const CLOUD_URL = "http://127.0.0.1:54321";
// The interface as built for the host, which is also what `make web` builds with the default settings.
const DIST = resolve(import.meta.dirname, "../dist");

async function answers(url: string): Promise<boolean> {
  try {
    await fetch(`${url}/dev/mailbox`, { signal: AbortSignal.timeout(1000) });
    return true;
  } catch {
    return false;
  }
}

function firstLine(server: ChildProcess, name: string): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: server.stdout! });
    // A server that neither prints nor exits must not hang the whole run.
    const guard = setTimeout(() => fail("printed nothing for 30 s"), 30_000);
    const fail = (why: string) => {
      clearTimeout(guard);
      lines.close();
      server.kill("SIGKILL");
      reject(new Error(`${name} ${why} before printing its URL`));
    };
    server.once("error", (error) => fail(`failed to start (${error.message})`));
    server.once("exit", (code, signal) => fail(`exited (${signal ?? code})`));
    lines.once("line", (line) => {
      clearTimeout(guard);
      server.removeAllListeners("exit");
      // Keep draining stdout so the server never blocks on a full pipe.
      server.stdout!.resume();
      resolveLine(line.trim());
    });
  });
}

function stop(server: ChildProcess): Promise<void> {
  if (server.exitCode !== null || server.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const force = setTimeout(() => server.kill("SIGKILL"), 5000);
    server.once("exit", () => {
      clearTimeout(force);
      done();
    });
    server.kill("SIGTERM");
  });
}
