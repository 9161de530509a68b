// The device's end-to-end encryption state and the flows that change it. The key lives only in
// memory; the passphrase is remembered in the protected credential store, never anywhere else.
import type { SupabaseClient } from "@supabase/supabase-js";

import { deriveKey, makeVerifier, newSalt, verifies } from "./envelope";
import { nowIso } from "./records";
import type { ProtectedStore } from "./sessionStorageAdapter";
import { TextError } from "./textError";

export function e2eePassKey(userId: string): string {
  return `kithra_e2ee_pass_${userId}`;
}

/** What the flows need from the local data source. */
export interface E2EEHost {
  cloud(): SupabaseClient;
  credentials: ProtectedStore | null;
  cursor(key: string): Promise<string>;
  setCursor(key: string, value: string): Promise<void>;
  /** Marks every contact and tag of the user unsynchronised, so they are pushed again. */
  resetSynced(userId: string): Promise<void>;
  /**
   * Called when a key is held again: sealed rows passed over while locked are fetched again.
   * True when that moved pull cursors back.
   */
  refetchSealed(): Promise<boolean>;
  sync(userId: string): Promise<boolean>;
}

interface Config {
  salt: string;
  verifier: string;
}

export class E2EEState {
  on = false;
  key: CryptoKey | null = null;
  resolved = false;
  /** The salt the key was derived with, and whether the key has opened the account's verifier. */
  private salt = "";
  private verified = false;

  constructor(private readonly host: E2EEHost) {}

  status(): { enabled: boolean; unlocked: boolean } {
    return { enabled: this.on, unlocked: this.key !== null };
  }

  /**
   * Called at the start of every pass. Reads the stored state once per run, then holds the device
   * to the account's own setting: an account with a config row is encrypted on every device (one
   * without a key is locked, never off, so nothing goes out in the clear), and an account whose row
   * is gone was turned off on another device. True when it moved pull cursors back.
   */
  async ensure(userId: string): Promise<boolean> {
    await this.resolve(userId);
    let config: Config | null;
    try {
      config = await this.readConfig(userId);
    } catch (e) {
      throw new Error(`pull e2ee_config: ${e instanceof Error ? e.message : String(e)}`);
    }
    if (!config) {
      if (this.on) await this.forget(userId);
      return false;
    }
    if (this.key && this.salt === config.salt && this.verified) return false;
    const wasOn = this.on;
    const passphrase = this.key && this.salt === config.salt ? null : await this.remembered(userId);
    const key = this.key && this.salt === config.salt ? this.key : await this.tryDerive(passphrase, config.salt);
    const opens = key !== null && (await verifies(key, config.verifier));
    this.on = true;
    this.key = opens ? key : null;
    this.verified = opens;
    if (!wasOn || this.salt !== config.salt) {
      this.salt = config.salt;
      await this.host.setCursor("e2ee_on", "1");
      await this.host.setCursor("e2ee_salt", config.salt);
    }
    return opens && (await this.host.refetchSealed());
  }

  /** The stored state, read once per run; a passphrase that no longer derives leaves it locked. */
  private async resolve(userId: string): Promise<void> {
    if (this.resolved) return;
    this.resolved = true;
    this.on = (await this.host.cursor("e2ee_on")) === "1";
    if (!this.on) return;
    this.salt = await this.host.cursor("e2ee_salt");
    this.key = this.salt ? await this.tryDerive(await this.remembered(userId), this.salt) : null;
  }

  private async tryDerive(passphrase: string | null, salt: string): Promise<CryptoKey | null> {
    if (!passphrase) return null;
    try {
      return await deriveKey(passphrase, salt);
    } catch {
      return null;
    }
  }

  async enable(userId: string, passphrase: string): Promise<void> {
    const config = await this.readConfig(userId);
    let salt: string;
    let key: CryptoKey;
    if (config) {
      salt = config.salt;
      key = await deriveKey(passphrase, salt);
      if (!(await verifies(key, config.verifier))) throw new TextError("error.passphraseMismatch");
    } else {
      salt = newSalt();
      key = await deriveKey(passphrase, salt);
      const { error } = await this.host
        .cloud()
        .from("e2ee_config")
        .upsert(
          { user_id: userId, salt, verifier: await makeVerifier(key), updated_at: nowIso() },
          { onConflict: "user_id" },
        );
      if (error) throw new Error(error.message);
    }
    await this.adopt(userId, passphrase, key, salt);
    await this.host.resetSynced(userId);
    await this.host.refetchSealed();
    await this.host.sync(userId);
  }

  async unlock(userId: string, passphrase: string): Promise<void> {
    const config = await this.readConfig(userId);
    if (!config) throw new TextError("error.notEncrypted");
    const key = await deriveKey(passphrase, config.salt);
    if (!(await verifies(key, config.verifier))) throw new TextError("error.wrongPassphrase");
    await this.adopt(userId, passphrase, key, config.salt);
    await this.host.refetchSealed();
    await this.host.sync(userId);
  }

  async disable(userId: string): Promise<void> {
    // The account's row goes first: while it stands every device keeps sealing, so a refused
    // delete must leave this device as it was rather than turn it off alone.
    const { error } = await this.host.cloud().from("e2ee_config").delete().eq("user_id", userId);
    if (error) throw new Error(error.message);
    await this.forget(userId);
    await this.host.resetSynced(userId);
    await this.host.sync(userId);
  }

  /** Off on this device: no key, nothing remembered. */
  private async forget(userId: string): Promise<void> {
    this.on = false;
    this.key = null;
    this.verified = false;
    this.resolved = true;
    try {
      await this.host.credentials?.remove(e2eePassKey(userId));
    } catch {
      // nothing was remembered
    }
    await this.host.setCursor("e2ee_on", "0");
  }

  private async adopt(userId: string, passphrase: string, key: CryptoKey, salt: string): Promise<void> {
    this.key = key;
    this.on = true;
    this.salt = salt;
    this.verified = true;
    this.resolved = true;
    try {
      await this.host.credentials?.set(e2eePassKey(userId), passphrase);
    } catch {
      // no protected store answering: nothing is remembered, the next start is locked
    }
    await this.host.setCursor("e2ee_on", "1");
    await this.host.setCursor("e2ee_salt", salt);
  }

  private async remembered(userId: string): Promise<string | null> {
    try {
      return (await this.host.credentials?.get(e2eePassKey(userId))) ?? null;
    } catch {
      return null;
    }
  }

  private async readConfig(userId: string): Promise<Config | null> {
    const { data, error } = await this.host
      .cloud()
      .from("e2ee_config")
      .select("salt,verifier")
      .eq("user_id", userId)
      .maybeSingle()
      .retry(false);
    if (error) throw new Error(error.message);
    return data ?? null;
  }
}
