import type { Database } from "./db.ts";
import type { Settings } from "./settings.ts";
import type { TokenVerifier } from "./tokens.ts";
import type { RateLimiter } from "./limits.ts";
import type { Mailbox } from "./mailbox.ts";
import type { Passwords } from "./passwords.ts";

/** Everything a request handler needs from the running instance. */
export interface Context {
  settings: Settings;
  db: Database;
  jwtSecret: string;
  tokens: TokenVerifier;
  limiter: RateLimiter;
  mailbox: Mailbox;
  passwords: Passwords;
  log: (line: string) => void;
}
