// Starting and stopping an instance: its cluster, the bootstrap and migrations, the HTTP server.
import type { AddressInfo } from "node:net";
import { createApp } from "./app.ts";
import { bootstrap, openDatabase, type Database } from "./db.ts";
import { clusterDir, openInstance, type InstanceSecrets } from "./instance.ts";
import { RateLimiter } from "./limits.ts";
import { Mailbox } from "./mailbox.ts";
import { PASSWORDS } from "./passwords.ts";
import { assertReachable, startCluster, type Cluster } from "./postgres.ts";
import type { Settings } from "./settings.ts";
import { TokenVerifier } from "./tokens.ts";

export interface RunningServer {
  url: string;
  anonKey: string;
  stop(): Promise<void>;
}

export interface RunningCloud extends RunningServer {
  secrets: InstanceSecrets;
  pgPort: number;
  /** Starts one more server on the same cluster, with other settings (tests). */
  addServer(settings: Settings): Promise<RunningServer>;
}

export async function startServer(
  secrets: InstanceSecrets,
  pgPort: number,
  settings: Settings,
  log: (line: string) => void,
  opts: { bootstrap?: boolean } = {},
): Promise<RunningServer & { db: Database }> {
  const db = openDatabase(pgPort, secrets.pgPassword, secrets.authenticatorPassword);
  if (opts.bootstrap) {
    try {
      const applied = await bootstrap(db.admin, secrets.authenticatorPassword);
      if (applied.length) log(`applied migrations: ${applied.join(", ")}`);
    } catch (e) {
      await db.close();
      throw e;
    }
  }
  const ctx = {
    settings: { ...settings },
    db,
    jwtSecret: secrets.jwtSecret,
    tokens: new TokenVerifier(secrets.jwtSecret, secrets.anonKey, settings.allowDevKey),
    limiter: new RateLimiter(),
    mailbox: new Mailbox(db.admin, log),
    passwords: PASSWORDS,
    log,
  };
  const app = await createApp(ctx);
  await new Promise<void>((resolve, reject) => {
    app.server.once("error", reject);
    app.server.listen(settings.port, settings.host, () => resolve());
  });
  const port = (app.server.address() as AddressInfo).port;
  const url = settings.port === 0 || !settings.publicUrl ? `http://${settings.host}:${port}` : settings.publicUrl;
  ctx.settings.publicUrl = url;
  return {
    url,
    anonKey: secrets.anonKey,
    db,
    async stop() {
      await app.close();
      await db.close();
    },
  };
}

export async function startCloud(
  dir: string,
  settings: Settings,
  log: (line: string) => void,
  opts: { fsync?: boolean } = {},
): Promise<RunningCloud> {
  const secrets = await openInstance(dir);
  await assertReachable(dir);
  const cluster: Cluster = await startCluster(clusterDir(dir), secrets.pgPassword, log, opts);
  const extra: RunningServer[] = [];
  try {
    const first = await startServer(secrets, cluster.port, settings, log, { bootstrap: true });
    return {
      url: first.url,
      anonKey: secrets.anonKey,
      secrets,
      pgPort: cluster.port,
      async addServer(s: Settings) {
        const server = await startServer(secrets, cluster.port, s, log);
        extra.push(server);
        return server;
      },
      async stop() {
        for (const s of extra) await s.stop().catch(() => {});
        await first.stop().catch(() => {});
        await cluster.stop();
      },
    };
  } catch (e) {
    await cluster.stop().catch(() => {});
    throw e;
  }
}
