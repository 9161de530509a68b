// Run-time settings of the local backend, from the environment (documented in README.md).
export interface Settings {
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

export function settingsFromEnv(env: NodeJS.ProcessEnv = process.env): Settings {
  const host = env.KITHRA_CLOUD_HOST || "127.0.0.1";
  const port = int(env.KITHRA_CLOUD_PORT, 54321);
  return {
    host,
    port,
    publicUrl: env.KITHRA_CLOUD_PUBLIC_URL || `http://${host}:${port}`,
    confirmSignup: flag(env.KITHRA_CLOUD_CONFIRM_SIGNUP, false),
    allowDevKey: flag(env.KITHRA_CLOUD_DEV_KEY, true),
    corsOrigins: (env.KITHRA_CLOUD_CORS_ORIGINS ?? "")
      .split(",")
      .map((s) => s.trim())
      .filter(Boolean),
    mailbox: flag(env.KITHRA_CLOUD_MAILBOX, true),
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
