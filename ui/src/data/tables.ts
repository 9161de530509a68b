// The synchronised tables, each described once: its columns with their types and defaults, the
// column that names a row, the fields sealed under end-to-end encryption, what a patch may change,
// and how the table is read and pulled. The local schema, the queries, the sync pass, the backup
// checks and the record types follow from these descriptions, and the cloud's tests hold its
// schema against them. Imports nothing, so that the cloud's tests can read it as it is.

/**
 * What a column holds. It decides the column's SQL type, its type in a record and how a value
 * from a backup is checked.
 */
export type ColumnKind =
  | "id" // the row's own id: a UUID, as Kithra makes them
  | "owner" // `user_id`
  | "ref" // another row's id, or null
  | "text"
  | "colour" // a tag colour, "#rrggbb"; any other text is drawn in the default colour
  | "int"
  | "flag" // an integer 0 or 1
  | "time" // ISO 8601 UTC text, or null
  | "updated" // `updated_at`: a time every write sets
  | "deleted"; // `deleted_at`: null while the row lives

export interface Column {
  readonly kind: ColumnKind;
  /** Whether a record may hold null here. */
  readonly nullable: boolean;
  /** The value a new row takes when an insert names no value, locally and in the cloud. */
  readonly default?: string | number;
  /** Bounds of an integer column. */
  readonly min?: number;
  readonly max?: number;
  /** No patch may change it: identity and ownership belong to the data source. */
  readonly fixed?: boolean;
  /** The synchronised table whose rows this column names. */
  readonly references?: string;
}

type Columns = Readonly<Record<string, Column>>;

export interface TableDef {
  readonly name: string;
  /** The name of the table's rows in a Dataset, a backup file and a restore's counts. */
  readonly list: string;
  /** The column that names a row on the device. */
  readonly key: string;
  /** The cloud's key, which is the conflict target of every push. */
  readonly cloudKey: readonly string[];
  /** In their fixed order: what the local store selects, pushes and pulls. */
  readonly columns: Columns & { readonly user_id: Column; readonly updated_at: Column; readonly deleted_at: Column };
  /**
   * The fields that travel inside the envelope `enc` while encryption is on, in the order the
   * sealed object lists them; the others always travel in the clear.
   */
  readonly sealed: readonly string[];
  /** How the workspace's Dataset reads the live rows. */
  readonly read: {
    readonly order?: { readonly column: string; readonly descending: boolean };
    /** Only rows with this flag on reach the local store's Dataset. */
    readonly onlyOn?: string;
  };
  /** The cloud data source listens to the table's changes. */
  readonly watched: boolean;
  /** The column that names a row to the user, where it has one. */
  readonly label?: string;
}

// ---- column kinds ----

const INT_MIN = -2147483648;
/** The cloud's integer columns are 32-bit. */
export const INT_MAX = 2147483647;

type Options = Pick<Column, "default">;

const key = () => ({ kind: "id", nullable: false, fixed: true }) as const;
const owner = () => ({ kind: "owner", nullable: false, fixed: true }) as const;
const ref = <T extends string>(references: T) => ({ kind: "ref", nullable: true, references }) as const;
const text = (o: Options = {}) => ({ kind: "text", nullable: true, ...o }) as const;
/** Text that a record always holds. */
const filled = (o: Options = {}) => ({ kind: "text", nullable: false, ...o }) as const;
const colour = () => ({ kind: "colour", nullable: false }) as const;
const int = (def: number, min = INT_MIN, max = INT_MAX) =>
  ({ kind: "int", nullable: false, default: def, min, max }) as const;
const flag = (def: 0 | 1) => ({ kind: "flag", nullable: false, default: def, min: 0, max: 1 }) as const;
const time = () => ({ kind: "time", nullable: true }) as const;
/** A time that a record always holds, though a backup may lack it. */
const stamp = () => ({ kind: "time", nullable: false }) as const;
const updated = () => ({ kind: "updated", nullable: false }) as const;
const deleted = () => ({ kind: "deleted", nullable: true }) as const;

// ---- the tables ----

export const CONTACTS = {
  name: "contacts",
  list: "contacts",
  key: "id",
  cloudKey: ["id"],
  columns: {
    id: key(),
    user_id: owner(),
    name: text(),
    role: text(),
    company: text(),
    industry: text(),
    city: text(),
    phone: text(),
    email: text(),
    notes: text(),
    resource_tags: text(),
    met_at: text(),
    birthday: text(),
    preferences: text(),
    strength: int(50, 0, 100),
    last_contact_at: time(),
    interaction_count: int(0, 0),
    category_id: ref("rel_categories"),
    is_demo: flag(0),
    created_at: stamp(),
    updated_at: updated(),
    deleted_at: deleted(),
  },
  sealed: [
    "name",
    "role",
    "company",
    "industry",
    "city",
    "phone",
    "email",
    "notes",
    "met_at",
    "birthday",
    "preferences",
    "resource_tags",
  ],
  read: { order: { column: "strength", descending: true } },
  watched: true,
  label: "name",
} as const satisfies TableDef;

export const CATEGORIES = {
  name: "rel_categories",
  list: "categories",
  key: "id",
  cloudKey: ["id"],
  columns: {
    id: key(),
    user_id: owner(),
    name: text(),
    color: colour(),
    sort: int(0),
    preset_key: filled({ default: "" }),
    created_at: stamp(),
    updated_at: updated(),
    deleted_at: deleted(),
  },
  sealed: ["name"],
  read: { order: { column: "sort", descending: false } },
  watched: true,
  label: "name",
} as const satisfies TableDef;

/** A contact's keep-in-touch reminder: at most one per contact, named by the contact's id. */
export const REMINDERS = {
  name: "reminders",
  list: "reminders",
  key: "contact_id",
  // The owner is part of the cloud's key, so no other account can hold a reminder's key.
  cloudKey: ["user_id", "contact_id"],
  columns: {
    contact_id: { ...key(), references: "contacts" },
    user_id: owner(),
    frequency_days: int(30, 1),
    enabled: flag(1),
    updated_at: updated(),
    deleted_at: deleted(),
  },
  // Reminders always travel in the clear.
  sealed: [],
  read: { onlyOn: "enabled" },
  watched: false,
} as const satisfies TableDef;

/** Every synchronised table, in the order a pass pushes and pulls them. */
export const SYNCED_TABLES = [CONTACTS, CATEGORIES, REMINDERS] as const;

export type SyncedDef = (typeof SYNCED_TABLES)[number];
export type SyncedTable = SyncedDef["name"];
/** The name of a table's rows in a Dataset, a backup and a restore's counts. */
export type ListName = SyncedDef["list"];

/** Every name a description gives (key, cloud key, sealed fields, order, flag, label) is one of its columns. */
type NamesColumns<T> = T extends SyncedDef
  ? [
      | T["key"]
      | T["cloudKey"][number]
      | T["sealed"][number]
      | (T["read"] extends { order: { column: infer O } } ? O : never)
      | (T["read"] extends { onlyOn: infer F } ? F : never)
      | (T extends { label: infer L } ? L : never),
    ] extends [keyof T["columns"]]
    ? true
    : false
  : never;
type Holds<T extends true> = T;
/** Fails to compile when a description names a column it does not have. */
export type DescriptionsNameTheirColumns = Holds<false extends NamesColumns<SyncedDef> ? false : true>;

/** A count per table, by list name, each starting at 0. */
export function countsByList(): Record<ListName, number> {
  return Object.fromEntries(SYNCED_TABLES.map((t) => [t.list, 0])) as Record<ListName, number>;
}

export function tableDef(name: SyncedTable): SyncedDef {
  return SYNCED_TABLES.find((t) => t.name === name)!;
}

// ---- records ----

type ValueOf<C> =
  (C extends { kind: "int" | "flag" } ? number : string) | (C extends { nullable: true } ? null : never);

/** A row of a table as a record holds it. */
export type RowOf<T extends { columns: object }> = { -readonly [K in keyof T["columns"]]: ValueOf<T["columns"][K]> };

type FixedOf<C> = { [K in keyof C]: C[K] extends { fixed: true } ? K : never }[keyof C];

/** The fields of a row that a patch may change. */
export type PatchOf<T extends { columns: object }> = Partial<Omit<RowOf<T>, FixedOf<T["columns"]>>>;

const columnLists = new WeakMap<TableDef, readonly string[]>();

/** The column names of a table in their fixed order. */
export function columnsOf<T extends TableDef>(t: T): readonly (keyof T["columns"] & string)[] {
  let list = columnLists.get(t);
  if (!list) {
    list = Object.freeze(Object.keys(t.columns));
    columnLists.set(t, list);
  }
  return list;
}

/** The fields that travel inside `enc` while encryption is on, in their order; empty for none. */
export function sealedFields(t: TableDef): readonly string[] {
  return t.sealed;
}

/** Whether a patch may set this field of the table. */
export function mayPatch(t: TableDef, field: string): boolean {
  return Object.hasOwn(t.columns, field) && t.columns[field]!.fixed !== true;
}

/** Whether the cloud's key holds the owner: then no other account can hold a row's key. */
export function keyHoldsOwner(t: TableDef): boolean {
  return t.cloudKey.includes("user_id");
}

/** The columns whose values name rows of `target`, table by table. */
export function referencesTo(target: SyncedTable): { table: SyncedTable; column: string }[] {
  return SYNCED_TABLES.flatMap((t) =>
    Object.entries(t.columns as Columns)
      .filter(([, c]) => c.references === target)
      .map(([column]) => ({ table: t.name, column })),
  );
}

/** The tables with the ones other rows refer to first: the order in which a backup is restored. */
export function referencedFirst(): SyncedDef[] {
  const out: SyncedDef[] = [];
  const place = (t: SyncedDef) => {
    if (out.includes(t)) return;
    for (const c of Object.values(t.columns as Columns)) {
      if (c.references && c.references !== t.name) place(tableDef(c.references as SyncedTable));
    }
    out.push(t);
  };
  SYNCED_TABLES.forEach(place);
  return out;
}

// ---- storage ----

/** Where a table's pull cursor is kept in `sync_meta`. */
export const pullCursorKey = (table: string) => `pull_seq_${table}`;
/** The cloud's change number: every pull asks for rows above its cursor, in its order. */
export const PULL_ORDER = "sync_seq";
/** The cloud's column that holds the sealed fields. */
export const ENVELOPE = "enc";

/** The column's SQL type, the same word locally and in the cloud. */
export function sqlType(c: Column): "TEXT" | "INTEGER" {
  return c.kind === "int" || c.kind === "flag" ? "INTEGER" : "TEXT";
}

/** A default as an SQL literal. */
export function sqlDefault(value: string | number): string {
  return typeof value === "number" ? String(value) : `'${value.replace(/'/g, "''")}'`;
}

/**
 * The columns the cloud table has: the description's, the envelope where fields are sealed, and
 * the change number that pulls follow.
 */
export function cloudColumnsOf(t: TableDef): string[] {
  return [...Object.keys(t.columns), ...(sealedFields(t).length > 0 ? [ENVELOPE] : []), PULL_ORDER];
}
