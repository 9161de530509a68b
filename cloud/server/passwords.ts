// Passwords are kept as scrypt hashes: "scrypt$N$r$p$salt$hash", all parameters stored so they
// can be raised later without breaking existing accounts.
import { scrypt, randomBytes, timingSafeEqual } from "node:crypto";

const N = 16384,
  R = 8,
  P = 1,
  LEN = 32;

function derive(password: string, salt: Buffer, n: number, r: number, p: number): Promise<Buffer> {
  return new Promise((resolve, reject) =>
    scrypt(password.normalize("NFC"), salt, LEN, { N: n, r, p, maxmem: 64 * 1024 * 1024 }, (err, key) =>
      err ? reject(err) : resolve(key),
    ),
  );
}

export async function hashPassword(password: string): Promise<string> {
  const salt = randomBytes(16);
  const hash = await derive(password, salt, N, R, P);
  return ["scrypt", N, R, P, salt.toString("base64"), hash.toString("base64")].join("$");
}

export async function verifyPassword(password: string, stored: string): Promise<boolean> {
  const [kind, n, r, p, salt, hash] = stored.split("$");
  if (kind !== "scrypt" || !salt || !hash) return false;
  const expected = Buffer.from(hash, "base64");
  const actual = await derive(password, Buffer.from(salt, "base64"), Number(n), Number(r), Number(p));
  return actual.length === expected.length && timingSafeEqual(actual, expected);
}

/** How the instance hashes and checks passwords (the functions above). */
export interface Passwords {
  hash(password: string): Promise<string>;
  verify(password: string, stored: string): Promise<boolean>;
}

export const PASSWORDS: Passwords = { hash: hashPassword, verify: verifyPassword };

/** Same rule as the sign-in screen: 8+ UTF-16 units, A–Z, a–z, and one non-alphanumeric. */
export function weakPasswordReasons(password: string): string[] {
  const reasons: string[] = [];
  if (password.length < 8) reasons.push("length");
  if (!/[A-Z]/.test(password) || !/[a-z]/.test(password) || !/[^A-Za-z0-9]/.test(password)) reasons.push("characters");
  return reasons;
}
