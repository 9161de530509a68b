// The tables the REST and realtime endpoints serve. Every table and column name that reaches a
// SQL text comes from here, never from the request.
export type ColumnType = "text" | "int4" | "int8";

export interface TableDef {
  columns: Record<string, ColumnType>;
  primaryKey: string[];
  /** Tables whose changes are sent to realtime subscribers. */
  realtime: boolean;
}

const text = (...names: string[]) => Object.fromEntries(names.map((n) => [n, "text" as const]));

export const TABLES: Record<string, TableDef> = {
  contacts: {
    columns: {
      ...text(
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
      ),
      strength: "int4",
      last_contact_at: "text",
      interaction_count: "int4",
      category_id: "text",
      is_demo: "int4",
      ...text("created_at", "updated_at", "deleted_at", "enc"),
      sync_seq: "int8",
    },
    primaryKey: ["id"],
    realtime: true,
  },
  rel_categories: {
    columns: {
      ...text("id", "user_id", "name", "color"),
      sort: "int4",
      ...text("preset_key", "created_at", "updated_at", "deleted_at", "enc"),
      sync_seq: "int8",
    },
    primaryKey: ["id"],
    realtime: true,
  },
  reminders: {
    columns: {
      ...text("user_id", "contact_id"),
      frequency_days: "int4",
      enabled: "int4",
      ...text("updated_at", "deleted_at"),
      sync_seq: "int8",
    },
    primaryKey: ["user_id", "contact_id"],
    realtime: true,
  },
  e2ee_config: {
    columns: text("user_id", "salt", "verifier", "updated_at"),
    primaryKey: ["user_id"],
    realtime: false,
  },
  e2ee_departure: {
    columns: text("user_id", "salt", "mark", "updated_at"),
    primaryKey: ["user_id"],
    realtime: false,
  },
};

export function tableDef(name: string): TableDef | undefined {
  return Object.hasOwn(TABLES, name) ? TABLES[name] : undefined;
}

/** Double-quoted identifier; only ever called with names from TABLES. */
export const ident = (name: string) => `"${name.replace(/"/g, '""')}"`;
