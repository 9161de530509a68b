// The sign-in screen's rules, apart from the screen: which passwords are accepted, and what a
// failed authentication call says to the user.

/** At least 8 UTF-16 units, an ASCII capital, an ASCII small letter, and anything not a letter or digit. */
export function passwordAccepted(password: string): boolean {
  return password.length >= 8 && /[A-Z]/.test(password) && /[a-z]/.test(password) && /[^A-Za-z0-9]/.test(password);
}

export type LoginErrorKey =
  | "login.err.invalid"
  | "login.err.unconfirmed"
  | "login.err.rate"
  | "login.err.otp"
  | "login.err.network"
  | "login.err.samePassword"
  | "login.err.unknown";

/** A catalogue key to show, or the failure's own text when no rule knows it. */
export type LoginErrorText = { key: LoginErrorKey } | { text: string };

/** Maps a failure to what the user reads; the first rule that matches wins. */
export function loginErrorText(failure: unknown): LoginErrorText {
  // A thrown text (the host's bridge rejects with plain text) is its own message.
  const f = (
    typeof failure === "string" ? { message: failure } : typeof failure === "object" && failure !== null ? failure : {}
  ) as { code?: unknown; message?: unknown };
  const code = typeof f.code === "string" ? f.code : "";
  const message = typeof f.message === "string" ? f.message : "";
  const msg = message.toLowerCase();
  if (code === "invalid_credentials" || msg.includes("invalid login")) return { key: "login.err.invalid" };
  if (code === "email_not_confirmed" || msg.includes("not confirmed")) return { key: "login.err.unconfirmed" };
  if (msg.includes("rate limit") || code.includes("rate")) return { key: "login.err.rate" };
  if (code === "same_password") return { key: "login.err.samePassword" };
  if (code === "otp_expired" || msg.includes("expired") || msg.includes("token")) return { key: "login.err.otp" };
  if (msg.includes("network") || msg.includes("fetch")) return { key: "login.err.network" };
  return message ? { text: message } : { key: "login.err.unknown" };
}
