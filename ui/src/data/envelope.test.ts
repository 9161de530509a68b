// The envelope format is what every device of an account must read: check it against an
// independent implementation (Node's crypto module), both ways.
import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from "node:crypto";
import { describe, expect, test } from "vitest";

import { deriveKey, E2EE_MARKER, makeVerifier, newSalt, open, seal, verifies } from "./envelope";

const PASS = "correct horse 电池";

function nodeKey(salt: string): Buffer {
  return pbkdf2Sync(Buffer.from(PASS, "utf8"), Buffer.from(salt, "base64"), 200000, 32, "sha256");
}

describe("envelope", () => {
  test("opens with an independent AES-256-GCM / PBKDF2 implementation, and the other way round", async () => {
    const salt = newSalt();
    expect(Buffer.from(salt, "base64")).toHaveLength(16);
    const key = await deriveKey(PASS, salt);
    const value = { name: "王芳", notes: null, phone: "+86 138" };

    const bytes = Buffer.from(await seal(key, value), "base64");
    const decipher = createDecipheriv("aes-256-gcm", nodeKey(salt), bytes.subarray(0, 12));
    decipher.setAuthTag(bytes.subarray(bytes.length - 16));
    const plain = Buffer.concat([decipher.update(bytes.subarray(12, bytes.length - 16)), decipher.final()]);
    expect(JSON.parse(plain.toString("utf8"))).toEqual(value);

    const iv = randomBytes(12);
    const cipher = createCipheriv("aes-256-gcm", nodeKey(salt), iv);
    const body = Buffer.concat([cipher.update(JSON.stringify(value), "utf8"), cipher.final()]);
    const envelope = Buffer.concat([iv, body, cipher.getAuthTag()]).toString("base64");
    expect(await open(key, envelope)).toEqual(value);
  });

  test("two envelopes of one value differ; tampering, a wrong key and garbage are refused", async () => {
    const salt = newSalt();
    const key = await deriveKey(PASS, salt);
    const a = await seal(key, "x");
    const b = await seal(key, "x");
    expect(a).not.toBe(b);

    const tampered = Buffer.from(a, "base64");
    tampered[14] = (tampered[14] ?? 0) ^ 1;
    const wrongKey = await deriveKey("other", salt);
    for (const [k, env] of [
      [key, tampered.toString("base64")],
      [wrongKey, a],
      [key, "not base64 at all!"],
      [key, "AAAA"],
    ] as const) {
      await expect(open(k, env)).rejects.toBeDefined();
    }
  });

  test("the verifier holds the 14-character marker and checks the passphrase", async () => {
    expect(E2EE_MARKER).toHaveLength(14);
    const salt = newSalt();
    const verifier = await makeVerifier(await deriveKey(PASS, salt));
    expect(await verifies(await deriveKey(PASS, salt), verifier)).toBe(true);
    expect(await verifies(await deriveKey("wrong", salt), verifier)).toBe(false);
  });
});
