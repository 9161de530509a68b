// The shared records: the same field names in the local tables, the cloud tables and in memory.
import {
  CATEGORIES,
  columnsOf,
  CONTACTS,
  mayPatch,
  REMINDERS,
  type PatchOf,
  type RowOf,
  type TableDef,
} from "./tables";

/** A contact (table `contacts`). */
export type Contact = RowOf<typeof CONTACTS>;
/** A tag (table `rel_categories`). */
export type Category = RowOf<typeof CATEGORIES>;
/** A keep-in-touch reminder (table `reminders`). */
export type Reminder = RowOf<typeof REMINDERS>;

/** What a contact's keep-in-touch setting looks like in a Dataset. */
export interface ReminderSetting {
  frequency_days: number;
  enabled: number;
}

export interface Dataset {
  contacts: Contact[];
  categories: Category[];
  reminders: Record<string, ReminderSetting>;
}

/** The contact columns in their fixed order: what the local store selects, pushes and pulls. */
export const CONTACT_COLUMNS = columnsOf(CONTACTS);
export const CATEGORY_COLUMNS = columnsOf(CATEGORIES);
export const REMINDER_COLUMNS = columnsOf(REMINDERS);

export type ContactPatch = PatchOf<typeof CONTACTS>;
export type CategoryPatch = PatchOf<typeof CATEGORIES>;

export interface NewContact {
  id: string;
  name: string;
  company?: string;
  role?: string;
  phone?: string;
}

export interface NewCategory {
  id: string;
  name: string;
  color: string;
  sort: number;
}

/**
 * The fields of a patch, checked against the table's description. Patch keys end up as column
 * names in SQL text, so anything that is not a known, patchable column is refused before SQL is
 * built.
 */
export function patchEntries(patch: Record<string, unknown>, table: TableDef): [string, unknown][] {
  const entries = Object.entries(patch);
  for (const [key] of entries) {
    if (!mayPatch(table, key)) throw new Error(`${table.name}: field "${key}" cannot be changed`);
  }
  return entries;
}

/** A contact as a new one starts: the given fields, every other one empty, strength 50. */
export function newContactRecord(fields: Pick<Contact, "id" | "user_id" | "name"> & Partial<Contact>): Contact {
  const now = nowIso();
  return {
    role: null,
    company: null,
    industry: null,
    city: null,
    phone: null,
    email: null,
    notes: null,
    resource_tags: null,
    met_at: null,
    birthday: null,
    preferences: null,
    strength: 50,
    last_contact_at: null,
    interaction_count: 0,
    category_id: null,
    is_demo: 0,
    created_at: now,
    updated_at: now,
    deleted_at: null,
    ...fields,
  };
}

/** ISO 8601 in UTC with milliseconds, from the clock now. */
export function nowIso(): string {
  return new Date().toISOString();
}

export function newId(): string {
  return crypto.randomUUID();
}

/** Flags arrive as 0/1 from SQLite and as numbers or booleans from the cloud. */
export function isOn(flag: unknown): boolean {
  return flag === true || (typeof flag === "number" && flag !== 0);
}

export type ReminderRow = { contact_id: string } & ReminderSetting;

/** The Dataset's reminder map, `contact_id` → {`frequency_days`, `enabled`}. */
export function remindersMap(rows: ReminderRow[]): Dataset["reminders"] {
  const map: Dataset["reminders"] = {};
  for (const r of rows) map[r.contact_id] = { frequency_days: r.frequency_days, enabled: r.enabled };
  return map;
}

/** An error's message, or the error itself as text when it has none. */
export function errorMessage(e: unknown): string {
  if (e instanceof Error && e.message) return e.message;
  if (typeof e === "object" && e !== null && "message" in e && typeof e.message === "string" && e.message) {
    return e.message;
  }
  return String(e);
}
