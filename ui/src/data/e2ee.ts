// The device's end-to-end encryption state and the flows that change it. The key lives only in
// memory; the passphrase is remembered in the protected credential store, never anywhere else.
import type { SupabaseClient } from "@supabase/supabase-js";

import type { E2EEStatus } from "./dataSource";
import { departureValid, deriveKey, makeDepartureMark, makeVerifier, newSalt, verifies } from "./envelope";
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

/** What turning encryption off leaves in the cloud (`e2ee_departure`). */
interface Departure {
  salt: string | null;
  mark: string | null;
}

/** Set in `sync_meta` while the account's setting was found changed without the passphrase. */
const CHANGED_KEY = "e2ee_changed";

export class E2EEState {
  on = false;
  key: CryptoKey | null = null;
  resolved = false;
  /** The salt the key was derived with, and whether the key has opened the account's verifier. */
  private salt = "";
  private verified = false;
  private resolving: Promise<void> | null = null;
  /** The account's setting was found gone without a departure mark made with the key. */
  private changed = false;

  constructor(private readonly host: E2EEHost) {}

  /** Keys the device's encryption state holds in `sync_meta`, all of one account. */
  static readonly STORED_KEYS = ["e2ee_on", "e2ee_salt", CHANGED_KEY] as const;

  /** Another account on this device: nothing held of the last one's is read as this one's. */
  reset(): void {
    this.on = false;
    this.key = null;
    this.resolved = false;
    this.resolving = null;
    this.salt = "";
    this.verified = false;
    this.changed = false;
  }

  status(): E2EEStatus {
    return {
      enabled: this.on,
      unlocked: this.key !== null,
      ...(this.changed ? { changedWithoutPassphrase: true } : {}),
    };
  }

  /**
   * Called at the start of every pass. Reads the stored state once per run, then holds the device
   * to the account's own setting: an account with a config row is encrypted on every device (one
   * without a key is locked, never off, so nothing goes out in the clear). An account whose row is
   * gone was turned off on another device only when that device left a departure mark made with the
   * key; without one, this device stays as it is. True when it moved pull cursors back.
   */
  async ensure(userId: string): Promise<boolean> {
    await this.resolve(userId);
    let config: Config | null;
    try {
      config = await this.readConfig(userId);
    } catch (e) {
      throw new Error(`pull e2ee_config: ${errorText(e)}`);
    }
    if (!config) {
      if (this.on) await this.settingGone(userId);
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

  /**
   * The account's setting is gone while this device seals. A valid departure mark turns it off; a
   * setting deleted by anyone else (any session of the account can delete the row) leaves it on:
   * with its key it keeps sealing and puts the setting back, so devices without the key and the
   * browser still treat the account as encrypted; locked, it keeps holding its changes. Either way
   * the user is told. A locked device that finds a mark cannot check it: unlocking does.
   */
  private async settingGone(userId: string): Promise<void> {
    let departure: Departure | null;
    try {
      departure = await this.readDeparture(userId);
    } catch (e) {
      throw new Error(`pull e2ee_departure: ${errorText(e)}`);
    }
    if (this.key) {
      if (departure?.mark && (await departureValid(this.key, departure.mark, userId, this.salt))) {
        await this.forget(userId);
        return;
      }
      await this.markChanged();
      await this.putSettingBack(userId, this.key);
      return;
    }
    if (!departure) await this.markChanged();
  }

  /** Writes the account's setting as this device holds it, unless a row appeared meanwhile. */
  private async putSettingBack(userId: string, key: CryptoKey): Promise<void> {
    const { error } = await this.host
      .cloud()
      .from("e2ee_config")
      .upsert(
        { user_id: userId, salt: this.salt, verifier: await makeVerifier(key), updated_at: nowIso() },
        { onConflict: "user_id", ignoreDuplicates: true },
      );
    // Not put back now: the next pass finds the row still gone and tries again.
    if (error) console.warn("[sync] 未能恢复加密设置:", error.message);
  }

  private async markChanged(): Promise<void> {
    if (this.changed) return;
    this.changed = true;
    await this.host.setCursor(CHANGED_KEY, "1");
  }

  /** The user has seen that the setting was changed without the passphrase. */
  async dismissChanged(): Promise<void> {
    this.changed = false;
    await this.host.setCursor(CHANGED_KEY, "");
  }

  /**
   * Whether encryption is on for this device, from the stored state when no pass has read it yet:
   * asked before anything would leave the device in the clear.
   */
  async isOn(userId: string): Promise<boolean> {
    await this.resolve(userId);
    return this.on;
  }

  /**
   * The stored state, read once per run; a passphrase that no longer derives leaves it locked.
   * Everyone who asks while it is being read waits for the same reading.
   */
  private resolve(userId: string): Promise<void> {
    if (this.resolved) return Promise.resolve();
    this.resolving ??= this.readStored(userId).finally(() => {
      this.resolved = true;
      this.resolving = null;
    });
    return this.resolving;
  }

  private async readStored(userId: string): Promise<void> {
    const on = (await this.host.cursor("e2ee_on")) === "1";
    const changed = (await this.host.cursor(CHANGED_KEY)) === "1";
    const salt = on ? await this.host.cursor("e2ee_salt") : "";
    const key = salt ? await this.tryDerive(await this.remembered(userId), salt) : null;
    // Enabling or unlocking while this was read has set the state itself.
    if (this.resolved) return;
    this.changed = changed;
    this.on = on;
    if (!on) return;
    this.salt = salt;
    this.key = key;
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
    if (!config) {
      // Turned off on another device while this one was locked: the passphrase proves the mark.
      if (!(await this.departureProven(userId, passphrase))) throw new TextError("error.notEncrypted");
      await this.forget(userId);
      await this.host.sync(userId);
      return;
    }
    const key = await deriveKey(passphrase, config.salt);
    if (!(await verifies(key, config.verifier))) throw new TextError("error.wrongPassphrase");
    await this.adopt(userId, passphrase, key, config.salt);
    await this.host.refetchSealed();
    await this.host.sync(userId);
  }

  async disable(userId: string): Promise<void> {
    // Only a device with the key can leave the mark that lets the other devices follow.
    if (!this.key) throw new TextError("error.e2eeLocked");
    const cloud = this.host.cloud();
    const mark = await makeDepartureMark(this.key, userId, this.salt);
    const marked = await cloud
      .from("e2ee_departure")
      .upsert({ user_id: userId, salt: this.salt, mark, updated_at: nowIso() }, { onConflict: "user_id" });
    if (marked.error) throw new Error(marked.error.message);
    // The account's row goes next: while it stands every device keeps sealing, so a refused
    // delete must leave this device as it was rather than turn it off alone.
    const { error } = await cloud.from("e2ee_config").delete().eq("user_id", userId);
    if (error) {
      // Left behind, the mark would turn the other devices off whenever the row disappears.
      await cloud.from("e2ee_departure").delete().eq("user_id", userId);
      throw new Error(error.message);
    }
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
    if (this.changed) await this.dismissChanged();
    try {
      await this.host.credentials?.remove(e2eePassKey(userId));
    } catch {
      // nothing was remembered
    }
    await this.host.setCursor("e2ee_on", "0");
  }

  private async adopt(userId: string, passphrase: string, key: CryptoKey, salt: string): Promise<void> {
    if (this.changed) await this.dismissChanged();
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

  /** Whether the account's departure mark opens with the key this passphrase gives with the stored salt. */
  private async departureProven(userId: string, passphrase: string): Promise<boolean> {
    if (!this.on) return false;
    const salt = this.salt || (await this.host.cursor("e2ee_salt"));
    const departure = await this.readDeparture(userId);
    if (!salt || !departure?.mark) return false;
    return departureValid(await deriveKey(passphrase, salt), departure.mark, userId, salt);
  }

  private async readDeparture(userId: string): Promise<Departure | null> {
    const { data, error } = await this.host
      .cloud()
      .from("e2ee_departure")
      .select("salt,mark")
      .eq("user_id", userId)
      .maybeSingle()
      .retry(false);
    if (error) throw new Error(error.message);
    return data ?? null;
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

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));
