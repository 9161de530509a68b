// The backend in a process of its own, as `make cloud` or the service starts it.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const cloudRoot = fileURLToPath(new URL("..", import.meta.url));
const hooks = new URL("./ts-hooks.mjs", import.meta.url).href;

export interface Backend {
  child: ChildProcess;
  url: string;
  anonKey: string;
  /** Everything it wrote so far, both streams. */
  output(): string;
  /** Stops it as the service manager does (SIGTERM) and waits for the exit. */
  stop(): Promise<void>;
}

/**
 * The sources, or with KITHRA_SERVER_PACKAGE set the server as its package installs it (the
 * folder that holds usr/lib/kithra-server, e.g. a .deb unpacked with dpkg-deb -x).
 */
function spawnBackend(env: NodeJS.ProcessEnv) {
  const packaged = process.env.KITHRA_SERVER_PACKAGE;
  const args = packaged
    ? [`${packaged}/usr/lib/kithra-server/dist/server/main.js`]
    : ["--import", `data:text/javascript,import{register}from'node:module';register('${hooks}')`, "server/main.ts"];
  const child = spawn(process.execPath, args, {
    cwd: packaged ?? cloudRoot,
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stderr.on("data", (d) => (output += d));
  return { child, output: () => output, add: (s: string) => (output += s) };
}

/** node server/main.ts in its own process; in development `dir` is the instance folder. */
export function startBackend(dir: string | null, env: NodeJS.ProcessEnv = {}): Promise<Backend> {
  const { child, output, add } = spawnBackend(dir ? { KITHRA_CLOUD_DIR: dir, KITHRA_CLOUD_PORT: "0", ...env } : env);
  const seen: Record<string, string> = {};
  const exited = new Promise<void>((r) => child.once("exit", () => r()));
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the backend exited with ${code}: ${output()}`)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      add(line + "\n");
      const m = /^(KITHRA_SUPABASE_URL|KITHRA_SUPABASE_ANON_KEY)=(.*)$/.exec(line);
      if (m) seen[m[1]] = m[2];
      if (seen.KITHRA_SUPABASE_URL && seen.KITHRA_SUPABASE_ANON_KEY) {
        resolve({
          child,
          url: seen.KITHRA_SUPABASE_URL,
          anonKey: seen.KITHRA_SUPABASE_ANON_KEY,
          output,
          async stop() {
            if (child.exitCode === null) child.kill("SIGTERM");
            await exited;
          },
        });
      }
    });
  });
}

/** Starts a backend that must refuse to start: its exit code and what it wrote. */
export function refusedStart(env: NodeJS.ProcessEnv): Promise<{ code: number | null; output: string }> {
  const { child, output, add } = spawnBackend(env);
  child.stdout.on("data", (d) => {
    add(String(d));
    // It started after all: stop it, the caller sees exit code null.
    if (output().includes("KITHRA_SUPABASE_URL=")) child.kill("SIGTERM");
  });
  return new Promise((resolve) => child.once("exit", (code) => resolve({ code, output: output() })));
}
