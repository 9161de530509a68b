import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

/**
 * Starts the host's development server, which serves the compiled-in dist with the host's
 * start script injected, and hands its address to the tests through KITHRA_URL. The server keeps
 * its data in a temporary folder (XDG_DATA_HOME, XDG_STATE_HOME), named to the tests through
 * KITHRA_DATA_HOME and removed at the end. KITHRA_SERVE overrides where the binary is looked for.
 */
export default async function globalSetup(): Promise<() => Promise<void>> {
  const binary = process.env.KITHRA_SERVE ?? resolve(import.meta.dirname, "../../build/kithra-serve");
  if (!existsSync(binary)) {
    throw new Error(`kithra-serve not found at ${binary}: build the host first, or set KITHRA_SERVE`);
  }

  const home = mkdtempSync(join(tmpdir(), "kithra-e2e-"));
  const removeHome = () => rmSync(home, { recursive: true, force: true });
  const dataHome = join(home, "data");
  const server = spawn(binary, ["--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_STATE_HOME: join(home, "state") },
  });
  let url: string;
  try {
    url = await firstLine(server);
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

  return async () => {
    await stop(server);
    removeHome();
  };
}

function firstLine(server: ChildProcess): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: server.stdout! });
    // A server that neither prints nor exits must not hang the whole run.
    const guard = setTimeout(() => fail("printed nothing for 30 s"), 30_000);
    const fail = (why: string) => {
      clearTimeout(guard);
      lines.close();
      server.kill("SIGKILL");
      reject(new Error(`kithra-serve ${why} before printing its URL`));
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
