// Sealing values for the cloud: AES-256-GCM under a key derived from the passphrase. The format is
// shared by every device of an account: base64(IV ‖ ciphertext ‖ tag) over the value's JSON text.

/** Sealed into the verifier so another device can check a passphrase. Fixed forever. */
export const E2EE_MARKER = "kithra-e2ee-v1";
const ITERATIONS = 200000;
const IV_BYTES = 12;

const encoder = new TextEncoder();

/** Engines with Uint8Array.prototype.toBase64 give the same text (standard alphabet, padded) natively. */
type WithBase64 = Uint8Array & { toBase64?: () => string };

export function toBase64(bytes: Uint8Array): string {
  const native = (bytes as WithBase64).toBase64;
  if (typeof native === "function") return native.call(bytes);
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const s = atob(text);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

export function newSalt(): string {
  return toBase64(crypto.getRandomValues(new Uint8Array(16)));
}

/** A non-extractable AES-GCM key from the passphrase and the account's base64 salt. */
export async function deriveKey(passphrase: string, saltBase64: string): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey("raw", new TextEncoder().encode(passphrase), "PBKDF2", false, [
    "deriveKey",
  ]);
  return crypto.subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt: fromBase64(saltBase64), iterations: ITERATIONS },
    material,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt", "decrypt"],
  );
}

export async function seal(key: CryptoKey, value: unknown): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const plain = encoder.encode(JSON.stringify(value));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, plain));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv);
  out.set(sealed, IV_BYTES);
  return toBase64(out);
}

/** The sealed value; throws on bad base64, a wrong key, tampered bytes or bad JSON. */
export async function open(key: CryptoKey, envelope: string): Promise<unknown> {
  const bytes = fromBase64(envelope);
  if (bytes.length < IV_BYTES + 16) throw new Error("envelope too short");
  const plain = await crypto.subtle.decrypt(
    { name: "AES-GCM", iv: bytes.subarray(0, IV_BYTES) },
    key,
    bytes.subarray(IV_BYTES),
  );
  return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(plain));
}

export function makeVerifier(key: CryptoKey): Promise<string> {
  return seal(key, E2EE_MARKER);
}

/** True only when the verifier opens with this key and holds exactly the marker. */
export async function verifies(key: CryptoKey, verifier: string): Promise<boolean> {
  try {
    return (await open(key, verifier)) === E2EE_MARKER;
  } catch {
    return false;
  }
}

/** Names what a departure mark states. Fixed forever, like the marker. */
const DEPARTURE = "kithra-e2ee-off-v1";

/**
 * The mark that turning encryption off leaves for the account's other devices: a statement naming
 * the account and the salt, sealed with the key. Only a holder of the key can make one that opens.
 */
export function makeDepartureMark(key: CryptoKey, userId: string, salt: string): Promise<string> {
  return seal(key, { departure: DEPARTURE, user_id: userId, salt });
}

/** True only when the mark opens with this key and states the departure of this account and salt. */
export async function departureValid(key: CryptoKey, mark: string, userId: string, salt: string): Promise<boolean> {
  try {
    const v = (await open(key, mark)) as Record<string, unknown> | null;
    return typeof v === "object" && v !== null && v.departure === DEPARTURE && v.user_id === userId && v.salt === salt;
  } catch {
    return false;
  }
}
