import type { Database } from "./db.ts";
import type { Settings } from "./settings.ts";
import type { TokenVerifier } from "./tokens.ts";
import type { RateLimiter } from "./limits.ts";
import type { Mailbox } from "./mailbox.ts";
import type { Mailer } from "./smtp.ts";
import type { Passwords } from "./passwords.ts";

/** Everything a request handler needs from the running instance. */
export interface Context {
  settings: Settings;
  db: Database;
  jwtSecret: string;
  tokens: TokenVerifier;
  limiter: RateLimiter;
  /** Where confirmation links and reset codes go. */
  mailer: Mailer;
  /** The development mailbox, when this server keeps one. */
  mailbox: Mailbox | null;
  passwords: Passwords;
  log: (line: string) => void;
}
