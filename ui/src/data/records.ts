// The shared records: the same field names in the local tables, the cloud tables and in memory.

export interface Contact {
  id: string;
  user_id: string;
  name: string | null;
  role: string | null;
  company: string | null;
  industry: string | null;
  city: string | null;
  phone: string | null;
  email: string | null;
  notes: string | null;
  resource_tags: string | null;
  met_at: string | null;
  birthday: string | null;
  preferences: string | null;
  strength: number;
  last_contact_at: string | null;
  interaction_count: number;
  category_id: string | null;
  is_demo: number;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
}

export interface Category {
  id: string;
  user_id: string;
  name: string | null;
  color: string;
  sort: number;
  preset_key: string;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
}

export interface Reminder {
  contact_id: string;
  user_id: string;
  frequency_days: number;
  enabled: number;
  updated_at: string;
  deleted_at: string | null;
}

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
export const CONTACT_COLUMNS = [
  "id",
  "user_id",
  "name",
  "role",
  "company",
  "industry",
  "city",
  "phone",
  "email",
  "notes",
  "resource_tags",
  "met_at",
  "birthday",
  "preferences",
  "strength",
  "last_contact_at",
  "interaction_count",
  "category_id",
  "is_demo",
  "created_at",
  "updated_at",
  "deleted_at",
] as const satisfies readonly (keyof Contact)[];

export const CATEGORY_COLUMNS = [
  "id",
  "user_id",
  "name",
  "color",
  "sort",
  "preset_key",
  "created_at",
  "updated_at",
  "deleted_at",
] as const satisfies readonly (keyof Category)[];

export const REMINDER_COLUMNS = [
  "contact_id",
  "user_id",
  "frequency_days",
  "enabled",
  "updated_at",
  "deleted_at",
] as const satisfies readonly (keyof Reminder)[];

/** Fields a patch may never touch: identity and ownership belong to the data source. */
const UNPATCHABLE = new Set(["id", "user_id", "synced", "enc"]);

export type ContactPatch = Partial<Omit<Contact, "id" | "user_id">>;
export type CategoryPatch = Partial<Omit<Category, "id" | "user_id">>;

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
 * The fields of a patch, checked against a table's columns. Patch keys end up as column names in
 * SQL text, so anything that is not a known, patchable column is refused before SQL is built.
 */
export function patchEntries(
  patch: Record<string, unknown>,
  columns: readonly string[],
  table: string,
): [string, unknown][] {
  const entries = Object.entries(patch);
  for (const [key] of entries) {
    if (UNPATCHABLE.has(key) || !columns.includes(key)) {
      throw new Error(`${table}: field "${key}" cannot be changed`);
    }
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
