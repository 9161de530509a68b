// Starting and stopping a server: in development its private cluster, the bootstrap and
// migrations and the HTTP server; in production the same on the owner's database.
import type { AddressInfo } from "node:net";
import type pg from "pg";
import { createApp } from "./app.ts";
import { bootstrap, checkDatabase, connectDatabase, connectionFromUrl, localConnection, type Database } from "./db.ts";
import { clusterDir, openInstance, openServiceSecrets, type InstanceSecrets, type ServiceSecrets } from "./instance.ts";
import { RateLimiter } from "./limits.ts";
import { Mailbox } from "./mailbox.ts";
import { PASSWORDS } from "./passwords.ts";
import { assertReachable, startCluster, type Cluster } from "./postgres.ts";
import { missingSettings, readSecretFile, type Settings } from "./settings.ts";
import { MailError, SmtpMailer, type Mailer } from "./smtp.ts";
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

/** Mail goes to the SMTP server when one is set, else to the development mailbox. */
function mailerFor(settings: Settings, db: Database, log: (line: string) => void) {
  const mailbox = settings.mode === "development" ? new Mailbox(db.admin, log) : null;
  if (settings.smtp) return { mailer: new SmtpMailer(settings.smtp, log), mailbox };
  const none: Mailer = {
    send: () => Promise.reject(new MailError("no mail server is set (KITHRA_SMTP_HOST)")),
  };
  return { mailer: mailbox ?? none, mailbox };
}

async function connect(db: Database) {
  try {
    await db.admin.query("select 1");
  } catch (e) {
    throw new Error(`cannot connect to the database: ${(e as Error).message}`);
  }
}

export async function startServer(
  secrets: ServiceSecrets,
  connection: pg.ClientConfig,
  settings: Settings,
  log: (line: string) => void,
  opts: { bootstrap?: boolean } = {},
): Promise<RunningServer & { db: Database }> {
  const db = connectDatabase(connection, secrets.authenticatorPassword);
  if (opts.bootstrap) {
    try {
      await connect(db);
      await checkDatabase(db.admin);
      const applied = await bootstrap(db.admin, secrets.authenticatorPassword, {
        devMailbox: settings.mode === "development",
      });
      log(applied.length ? `applied migrations: ${applied.join(", ")}` : "the database is up to date");
    } catch (e) {
      await db.close();
      throw e;
    }
  }
  const { mailer, mailbox } = mailerFor(settings, db, log);
  const ctx = {
    settings: { ...settings },
    db,
    jwtSecret: secrets.jwtSecret,
    tokens: new TokenVerifier(secrets.jwtSecret, secrets.anonKey, settings.allowDevKey),
    limiter: new RateLimiter(),
    mailer,
    mailbox,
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
      if (mailer instanceof SmtpMailer) mailer.close();
      await db.close();
    },
  };
}

/** Production: the owner's database, secrets in the state folder, mail through SMTP. */
export async function startService(settings: Settings, log: (line: string) => void): Promise<RunningServer> {
  const missing = missingSettings(settings);
  if (missing.length) throw new Error(`these settings are missing: ${missing.join("; ")}`);
  const password = readSecretFile(settings.databasePasswordFile!);
  const connection = connectionFromUrl(settings.databaseUrl!, password);
  const secrets = await openServiceSecrets(settings.stateDir!);
  return startServer(secrets, connection, settings, log, { bootstrap: true });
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
  const connection = localConnection(cluster.port, secrets.pgPassword);
  const extra: RunningServer[] = [];
  try {
    const first = await startServer(secrets, connection, settings, log, { bootstrap: true });
    return {
      url: first.url,
      anonKey: secrets.anonKey,
      secrets,
      pgPort: cluster.port,
      async addServer(s: Settings) {
        const server = await startServer(secrets, connection, s, log);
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
