// kithra-serve for Node tests: started on a free port, with the page's invoke key read from its
// start script, and the command channel called as the page calls it.
import { spawn } from "node:child_process";

export const SERVE = process.env.KITHRA_SERVE_BIN ?? new URL("../../build/kithra-serve", import.meta.url).pathname;

export async function startServe(env, args = []) {
  const child = spawn(SERVE, ["--port", "0", ...args], { env, stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("\n")) resolve(out.split("\n")[0]);
    });
    child.on("exit", (code) => reject(new Error(`kithra-serve exited with ${code}`)));
  });
  const origin = url.replace(/\/$/, "");
  const key = /"invokeKey":"([0-9a-f]+)"/.exec(await (await fetch(url)).text())[1];
  return {
    child,
    origin,
    /** Sends a command with a raw body (text or bytes), as the page's bridge does. */
    post: (cmd, body) =>
      fetch(`${origin}/__kithra_ipc/${encodeURIComponent(cmd)}`, {
        method: "POST",
        headers: {
          Origin: origin,
          "Content-Type": "application/json",
          "Kithra-Callback": "1",
          "Kithra-Error": "2",
          "Kithra-Invoke-Key": key,
        },
        body,
      }),
    stop: () => child.kill(),
  };
}
