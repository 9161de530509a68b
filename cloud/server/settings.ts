// Run-time settings of the backend, from the environment or one settings file (documented in
// README.md). Development (the default) runs a private cluster with a mailbox on this machine;
// production runs against a PostgreSQL the owner already has and sends mail through SMTP.
import { readFileSync, statSync } from "node:fs";

export type Mode = "development" | "production";
export type SmtpSecurity = "tls" | "starttls" | "none";

export interface SmtpSettings {
  host: string;
  port: number;
  /** "tls" from the first byte (usually port 465), "starttls" (587) or "none" (loopback relays only). */
  security: SmtpSecurity;
  user: string | null;
  password: string | null;
  /** The sender, e.g. "Kithra <kithra@example.org>". */
  from: string;
  /** A certificate to trust besides the system's (a server with a certificate of its own). */
  caFile: string | null;
}

export interface Settings {
  mode: Mode;
  /** postgresql://role@host:port/database (production); the password comes from databasePasswordFile. */
  databaseUrl: string | null;
  databasePasswordFile: string | null;
  /** Where the signing secret and the generated role password live (production). */
  stateDir: string | null;
  smtp: SmtpSettings | null;
  /** Anyone who reaches the server may create an account. */
  signupOpen: boolean;
  host: string;
  port: number;
  /** Address that links and token issuers name; defaults to http://host:port. */
  publicUrl: string;
  /** Sign-up sends a confirmation e-mail instead of opening a session at once. */
  confirmSignup: boolean;
  /** Accept the public development key for the anon role (see tokens.ts). */
  allowDevKey: boolean;
  /** Origins allowed by CORS besides the interface's own and loopback pages. */
  corsOrigins: string[];
  /** The development mailbox at GET /dev/mailbox (loopback callers only). */
  mailbox: boolean;
  maxBodyBytes: number;
  /** Rows one read answers at most, as a hosted project's API does (0: no cap). */
  maxRows: number;
  rate: {
    /** Auth requests per caller address per minute. */
    authPerAddress: number;
    /** Tries at one account's password or reset code from one caller address per 5 minutes. */
    attemptsPerEmail: number;
    /** Tries at passwords and reset codes from one caller address per 5 minutes, all accounts together. */
    attemptsPerAddress: number;
    /** Seconds between two e-mails to one address. */
    emailIntervalSec: number;
  };
  ai: {
    dailyQuota: number;
    baseUrl: string | null;
    apiKey: string | null;
    model: string | null;
    timeoutMs: number;
  };
}

function int(v: string | undefined, fallback: number): number {
  const n = Number(v);
  return v !== undefined && v !== "" && Number.isFinite(n) ? Math.trunc(n) : fallback;
}
const flag = (v: string | undefined, fallback: boolean) =>
  v === undefined || v === "" ? fallback : !["0", "false", "off", "no"].includes(v.toLowerCase());

function smtpFromEnv(env: NodeJS.ProcessEnv): SmtpSettings | null {
  if (!env.KITHRA_SMTP_HOST) return null;
  const security = (env.KITHRA_SMTP_SECURITY || "starttls").toLowerCase();
  if (security !== "tls" && security !== "starttls" && security !== "none") {
    throw new Error(`KITHRA_SMTP_SECURITY must be tls, starttls or none, not "${security}"`);
  }
  const user = env.KITHRA_SMTP_USER || null;
  let password = env.KITHRA_SMTP_PASSWORD || null;
  if (!password && env.KITHRA_SMTP_PASSWORD_FILE) password = readSecretFile(env.KITHRA_SMTP_PASSWORD_FILE);
  return {
    host: env.KITHRA_SMTP_HOST,
    port: int(env.KITHRA_SMTP_PORT, security === "tls" ? 465 : security === "starttls" ? 587 : 25),
    security,
    user,
    password,
    caFile: env.KITHRA_SMTP_CA_FILE || null,
    from: env.KITHRA_SMTP_FROM || (user && user.includes("@") ? `Kithra <${user}>` : "Kithra <kithra@localhost>"),
  };
}

/**
 * A password kept in a file of its own: it must be readable by the service alone (no access for
 * group or others), as ssh demands of its keys. Surrounding white space is not part of it.
 */
export function readSecretFile(path: string): string {
  let text: string;
  let mode: number;
  try {
    mode = statMode(path);
    text = readFileSync(path, "utf8");
  } catch (e) {
    throw new Error(
      `cannot read the password file ${path}: ${(e as NodeJS.ErrnoException).code ?? (e as Error).message}`,
    );
  }
  if (mode & 0o077) {
    throw new Error(
      `the password file ${path} can be read by others (mode ${(mode & 0o777).toString(8)}); make it readable by the service only (chmod 600)`,
    );
  }
  return text.trim();
}

const statMode = (path: string) => statSync(path).mode;

/**
 * KEY=VALUE lines (the format systemd's EnvironmentFile reads too): blank lines and lines
 * starting with # are skipped, one pair of surrounding quotes is removed from a value.
 */
export function parseSettingsFile(text: string): Record<string, string> {
  const out: Record<string, string> = {};
  text.split(/\r?\n/).forEach((raw, i) => {
    const line = raw.trim();
    if (!line || line.startsWith("#")) return;
    const m = /^(?:export\s+)?([A-Z][A-Z0-9_]*)\s*=\s*(.*)$/.exec(line);
    if (!m) throw new Error(`line ${i + 1} of the settings file is not KEY=VALUE`);
    let value = m[2];
    if (value.length >= 2 && (value[0] === '"' || value[0] === "'") && value.endsWith(value[0]))
      value = value.slice(1, -1);
    out[m[1]] = value;
  });
  return out;
}

/** The environment over the settings file named by KITHRA_CLOUD_CONFIG, when there is one. */
export function settingsEnv(env: NodeJS.ProcessEnv = process.env): NodeJS.ProcessEnv {
  const file = env.KITHRA_CLOUD_CONFIG;
  if (!file) return env;
  let text: string;
  try {
    text = readFileSync(file, "utf8");
  } catch (e) {
    throw new Error(
      `cannot read the settings file ${file}: ${(e as NodeJS.ErrnoException).code ?? (e as Error).message}`,
    );
  }
  return { ...parseSettingsFile(text), ...env };
}

/** What production cannot run without, in words the owner can act on; empty when all is there. */
export function missingSettings(s: Settings): string[] {
  if (s.mode !== "production") return [];
  const missing: string[] = [];
  if (!s.databaseUrl) missing.push("KITHRA_CLOUD_DATABASE_URL (the PostgreSQL database to use)");
  if (!s.databasePasswordFile) missing.push("KITHRA_CLOUD_DATABASE_PASSWORD_FILE (the file holding its password)");
  if (!s.stateDir) missing.push("KITHRA_CLOUD_STATE_DIR (where the signing secret is kept)");
  if (!s.publicUrl) missing.push("KITHRA_CLOUD_PUBLIC_URL (the address the app and the e-mails use)");
  if (s.confirmSignup && !s.smtp)
    missing.push("KITHRA_SMTP_HOST (the mail server for confirmation links and reset codes)");
  return missing;
}

export function settingsFromEnv(env: NodeJS.ProcessEnv = process.env): Settings {
  const modeText = (env.KITHRA_CLOUD_MODE || "development").toLowerCase();
  if (modeText !== "development" && modeText !== "production") {
    throw new Error(`KITHRA_CLOUD_MODE must be development or production, not "${modeText}"`);
  }
  const mode: Mode = modeText;
  const prod = mode === "production";
  const host = env.KITHRA_CLOUD_HOST || "127.0.0.1";
  const port = int(env.KITHRA_CLOUD_PORT, prod ? 8000 : 54321);
  return {
    mode,
    databaseUrl: prod ? env.KITHRA_CLOUD_DATABASE_URL || null : null,
    databasePasswordFile: prod ? env.KITHRA_CLOUD_DATABASE_PASSWORD_FILE || null : null,
    stateDir: prod ? env.KITHRA_CLOUD_STATE_DIR || null : null,
    smtp: prod ? smtpFromEnv(env) : null,
    signupOpen: flag(env.KITHRA_CLOUD_SIGNUP, true),
    host,
    port,
    publicUrl: (env.KITHRA_CLOUD_PUBLIC_URL || (prod ? "" : `http://${host}:${port}`)).replace(/\/+$/, ""),
    confirmSignup: flag(env.KITHRA_CLOUD_CONFIRM_SIGNUP, prod),
    // Production accepts its own key only; the mailbox is a development tool.
    allowDevKey: !prod && flag(env.KITHRA_CLOUD_DEV_KEY, true),
    corsOrigins: (env.KITHRA_CLOUD_CORS_ORIGINS ?? "")
      .split(",")
      .map((s) => s.trim())
      .filter(Boolean),
    mailbox: !prod && flag(env.KITHRA_CLOUD_MAILBOX, true),
    maxBodyBytes: int(env.KITHRA_CLOUD_MAX_BODY_MB, 64) * 1024 * 1024,
    maxRows: Math.max(0, int(env.KITHRA_CLOUD_MAX_ROWS, 1000)),
    rate: {
      authPerAddress: int(env.KITHRA_CLOUD_AUTH_RATE, 60),
      attemptsPerEmail: int(env.KITHRA_CLOUD_ATTEMPTS_PER_EMAIL, 10),
      attemptsPerAddress: int(env.KITHRA_CLOUD_ATTEMPTS_PER_ADDRESS, 30),
      emailIntervalSec: int(env.KITHRA_CLOUD_EMAIL_INTERVAL, 60),
    },
    ai: {
      dailyQuota: int(env.KITHRA_AI_DAILY_QUOTA, 50),
      baseUrl: env.KITHRA_AI_BASE_URL || null,
      apiKey: env.KITHRA_AI_API_KEY || null,
      model: env.KITHRA_AI_MODEL || null,
      timeoutMs: int(env.KITHRA_AI_TIMEOUT_MS, 20000),
    },
  };
}
