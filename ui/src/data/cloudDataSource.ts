// The cloud data source: reads and writes go straight to the cloud tables, nothing is kept locally.
import type { SupabaseClient } from "@supabase/supabase-js";

import { CloudRows } from "./cloudRows";
import type { AllRows, DataSource } from "./dataSource";
import { CATEGORIES, CONTACTS, REMINDERS, SYNCED_TABLES } from "./tables";
import { tagColor, withTagColor } from "./tagColor";
import { TextError } from "./textError";
import {
  errorMessage,
  nowIso,
  remindersMap,
  type Category,
  type CategoryPatch,
  type Contact,
  type ContactPatch,
  type Dataset,
  type NewCategory,
  type NewContact,
  type ReminderSetting,
} from "./records";

interface CloudError {
  message: string;
}

function raise(error: CloudError | null): void {
  if (error) throw new Error(error.message);
}

/** What a write to an account sealed by end-to-end encryption raises: nothing is written. */
export const SEALED_ACCOUNT_MESSAGE = new TextError("error.sealedWrite").message;

/** A row whose personal fields live in the sealed envelope. */
const isSealedRow = (row: object) => !!(row as { enc?: unknown }).enc;

export class CloudDataSource implements DataSource {
  /**
   * Whether the last load found the account sealed. The browser holds no key, so it neither shows
   * such an account (its rows would read as nameless) nor writes plain fields into it.
   */
  private sealed = false;
  private readonly rows: CloudRows;

  constructor(private readonly client: SupabaseClient) {
    this.rows = new CloudRows(client);
  }

  isSealed(): boolean {
    return this.sealed;
  }

  /** The account's encryption settings row, present while encryption is on. */
  private encryptionRow(userId: string) {
    return this.client.from("e2ee_config").select("user_id").eq("user_id", userId).limit(1);
  }

  /** Whether the account has encryption on; null when the cloud could not say. */
  private async fetchEncryption(userId: string): Promise<boolean | null> {
    const { data, error } = await this.encryptionRow(userId);
    if (error) {
      console.warn("fetchEncryption", error.message);
      return null;
    }
    return (data ?? []).length > 0;
  }

  /**
   * Raises unless the account is unsealed both as last loaded and in the cloud now, so no plain
   * field lands beside sealed ones, also when another device turned encryption on a moment ago.
   */
  private async ensureWritable(userId: string): Promise<void> {
    if (this.sealed) throw new TextError("error.sealedWrite");
    const { data, error } = await this.encryptionRow(userId);
    raise(error);
    if ((data ?? []).length > 0) {
      this.sealed = true;
      throw new TextError("error.sealedWrite");
    }
  }

  /** Both lists are read whole, a page at a time, and put in the order the workspace shows them. */
  private async fetchContacts(userId: string): Promise<Contact[]> {
    try {
      const contacts = await this.rows.live(CONTACTS, userId, true);
      return contacts.sort((a, b) => (b.strength ?? Infinity) - (a.strength ?? Infinity));
    } catch (e) {
      console.error("fetchContacts", e);
      return [];
    }
  }

  private async fetchCategories(userId: string): Promise<Category[]> {
    try {
      const categories = await this.rows.live(CATEGORIES, userId, true);
      return categories.map(withTagColor).sort((a, b) => (a.sort ?? 0) - (b.sort ?? 0));
    } catch (e) {
      console.warn("fetchCategories (可能未同步)", errorMessage(e));
      return [];
    }
  }

  private async fetchReminders(userId: string): Promise<Dataset["reminders"]> {
    try {
      return remindersMap(await this.rows.live(REMINDERS, userId));
    } catch (e) {
      console.warn("fetchReminders", errorMessage(e));
      return {};
    }
  }

  async load(userId: string): Promise<Dataset> {
    const [contacts, categories, reminders, encrypted] = await Promise.all([
      this.fetchContacts(userId),
      this.fetchCategories(userId),
      this.fetchReminders(userId),
      this.fetchEncryption(userId),
    ]);
    // Sealed rows also tell, should the settings read fail or encryption be half turned off.
    this.sealed = encrypted === true || contacts.some(isSealedRow) || categories.some(isSealedRow);
    if (this.sealed) return { contacts: [], categories: [], reminders: {} };
    return { contacts, categories, reminders };
  }

  async createContact(userId: string, c: NewContact): Promise<void> {
    await this.ensureWritable(userId);
    const now = nowIso();
    const { error } = await this.client.from("contacts").insert({
      id: c.id,
      user_id: userId,
      name: c.name,
      company: c.company ?? "",
      role: c.role ?? "",
      phone: c.phone ?? "",
      strength: 50,
      interaction_count: 0,
      is_demo: 0,
      created_at: now,
      updated_at: now,
    });
    raise(error);
  }

  async updateContact(userId: string, id: string, patch: ContactPatch): Promise<void> {
    await this.ensureWritable(userId);
    const { data, error } = await this.client
      .from("contacts")
      .update({ ...patch, updated_at: nowIso() })
      .eq("id", id)
      .eq("user_id", userId)
      .select("id");
    raise(error);
    if ((data ?? []).length === 0) throw new TextError("error.rowGone");
  }

  async bulkAssignCategory(userId: string, ids: string[], categoryId: string | null): Promise<void> {
    await this.ensureWritable(userId);
    await this.rows.assignCategory(userId, ids, categoryId, nowIso());
  }

  async createCategory(userId: string, c: NewCategory): Promise<void> {
    await this.ensureWritable(userId);
    const now = nowIso();
    const { error } = await this.client.from("rel_categories").insert({
      id: c.id,
      user_id: userId,
      name: c.name,
      color: tagColor(c.color),
      sort: c.sort,
      preset_key: "",
      created_at: now,
      updated_at: now,
    });
    raise(error);
  }

  async updateCategory(userId: string, id: string, patch: CategoryPatch): Promise<void> {
    await this.ensureWritable(userId);
    const { data, error } = await this.client
      .from("rel_categories")
      .update({ ...withTagColor(patch), updated_at: nowIso() })
      .eq("id", id)
      .eq("user_id", userId)
      .select("id");
    raise(error);
    if ((data ?? []).length === 0) throw new TextError("error.rowGone");
  }

  async deleteCategory(userId: string, id: string): Promise<void> {
    await this.ensureWritable(userId);
    const now = nowIso();
    const tag = await this.client
      .from("rel_categories")
      .update({ deleted_at: now, updated_at: now })
      .eq("id", id)
      .eq("user_id", userId);
    // The contacts lose the tag whatever happened to the tag itself.
    const contacts = await this.client
      .from("contacts")
      .update({ category_id: null, updated_at: now })
      .eq("category_id", id)
      .eq("user_id", userId);
    raise(tag.error ?? contacts.error);
  }

  async setReminder(userId: string, contactId: string, r: ReminderSetting): Promise<void> {
    await this.ensureWritable(userId);
    const { error } = await this.client.from("reminders").upsert(
      {
        user_id: userId,
        contact_id: contactId,
        frequency_days: r.frequency_days,
        enabled: r.enabled,
        updated_at: nowIso(),
      },
      { onConflict: "user_id,contact_id" },
    );
    raise(error);
  }

  async createContacts(userId: string, contacts: Contact[]): Promise<void> {
    await this.ensureWritable(userId);
    await this.rows.createContacts(userId, contacts);
  }

  async mergeContacts(userId: string, merges: { id: string; patch: ContactPatch }[]): Promise<void> {
    await this.ensureWritable(userId);
    await this.rows.mergeContacts(userId, merges, nowIso());
  }

  /** A backup of a sealed account would hold only envelopes this page cannot open: it is refused. */
  async allRows(userId: string): Promise<AllRows> {
    await this.ensureWritable(userId);
    return this.rows.allRows(userId);
  }

  async restoreRows(userId: string, rows: AllRows) {
    await this.ensureWritable(userId);
    return this.rows.restoreRows(userId, rows);
  }

  subscribe(userId: string, onChange: () => void): () => void {
    const filter = `user_id=eq.${userId}`;
    const channel = this.client.channel(`rt-${userId}`);
    for (const t of SYNCED_TABLES) {
      if (t.watched)
        channel.on("postgres_changes", { event: "*", schema: "public", table: t.name, filter }, () => onChange());
    }
    channel.subscribe();
    return () => {
      void this.client.removeChannel(channel);
    };
  }
}
