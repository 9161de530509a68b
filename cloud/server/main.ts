// `make cloud` and the service: starts the server and serves until stopped. Development (the
// default) runs the instance in KITHRA_CLOUD_DIR; production runs on the owner's database.
import { resolve } from "node:path";
import { settingsEnv, settingsFromEnv, type Settings } from "./settings.ts";
import { startCloud, startService, type RunningServer } from "./start.ts";

const log = (line: string) => process.stdout.write(`[cloud] ${line}\n`);

async function start(settings: Settings): Promise<RunningServer> {
  if (settings.mode === "production") {
    const server = await startService(settings, log);
    log(
      `listening on ${settings.host}:${settings.port} for ${settings.publicUrl}; ` +
        `sign-up ${settings.signupOpen ? "open" : "closed"}, confirmation ${settings.confirmSignup ? "on" : "off"}`,
    );
    return server;
  }
  const dir = resolve(process.env.KITHRA_CLOUD_DIR || ".kithra-cloud");
  const cloud = await startCloud(dir, settings, log);
  log(
    `instance folder ${dir}; sign-up confirmation ${settings.confirmSignup ? "on" : "off"}; mailbox ${cloud.url}/dev/mailbox`,
  );
  return cloud;
}

async function main() {
  const settings = settingsFromEnv(settingsEnv());
  const cloud = await start(settings);
  // The address and the public key the app needs (neither is a secret).
  process.stdout.write(`KITHRA_SUPABASE_URL=${cloud.url}\nKITHRA_SUPABASE_ANON_KEY=${cloud.anonKey}\n`);
  log("press Ctrl+C to stop");
  let stopping = false;
  const stop = async (signal: string, code = 0) => {
    if (stopping) return;
    stopping = true;
    log(`${signal}: stopping`);
    try {
      await cloud.stop();
      log("stopped");
      process.exit(code);
    } catch (e) {
      log(`stopping failed: ${(e as Error).message}`);
      process.exit(1);
    }
  };
  process.on("SIGINT", () => void stop("SIGINT"));
  process.on("SIGTERM", () => void stop("SIGTERM"));
  // Requests cannot throw out of their handlers; should anything else, take the cluster down
  // with us rather than leave it running.
  process.on("uncaughtException", (e) => {
    log(`unexpected fault: ${e.stack ?? e}`);
    void stop("fault", 1);
  });
}

main().catch((e: unknown) => {
  process.stderr.write(`[cloud] could not start: ${(e as Error).message}\n`);
  process.exit(1);
});
