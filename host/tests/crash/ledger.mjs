// What a crash run wrote and what the store must hold afterwards: every write the page saw succeed,
// and of the writes under way at the kill, each either whole or not at all. Values are never
// repeated, so what a row holds tells which write it came from.

/** mulberry32: small, and the same sequence for the same seed everywhere. */
export function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const KEY = { contacts: "id", rel_categories: "id", reminders: "contact_id" };
/** The fields each write sets: [table, field, value] for an operation. */
function effects(op) {
  switch (op.kind) {
    case "contact":
      return [
        ["contacts", "name", op.value],
        ["contacts", "company", ""],
      ];
    case "edit":
      return [["contacts", "company", op.value]];
    case "tag":
    case "rename":
      return [["rel_categories", "name", op.value]];
    case "reminder":
      return [["reminders", "frequency_days", op.value]];
  }
  throw new Error(`unknown write ${op.kind}`);
}

export class Ledger {
  constructor(rnd, tag) {
    this.rnd = rnd;
    this.tag = tag;
    this.n = 0;
    /** table → id → field → { held: the value it must hold (undefined: none yet), doubt: values it may hold instead } */
    this.rows = { contacts: new Map(), rel_categories: new Map(), reminders: new Map() };
    /** Rows that hold a change not yet synchronised, as "table:id". */
    this.unsynced = new Set();
    this.touched = new Set();
    /** Rows another device put in the cloud that no pass has brought yet, as "table:id". */
    this.inCloud = new Set();
  }

  pick(list) {
    return list[Math.floor(this.rnd() * list.length)];
  }

  /** Rows known to exist: their creation was seen to succeed. */
  existing(table) {
    return [...this.rows[table]].filter(([, fields]) => Object.values(fields).some((f) => f.held !== undefined));
  }

  /** A batch of writes on different rows. */
  batch(size) {
    const ops = [];
    const used = new Set();
    const contacts = this.existing("contacts").map(([id]) => id);
    const tags = this.existing("rel_categories").map(([id]) => id);
    while (ops.length < size) {
      const value = `${this.tag}-${++this.n}`;
      const r = this.rnd();
      let op;
      if (r < 0.4 || contacts.length === 0) op = { kind: "contact", id: `c-${value}`, value };
      else if (r < 0.7) op = { kind: "edit", id: this.pick(contacts), value };
      else if (r < 0.8 || tags.length === 0) op = { kind: "tag", id: `t-${value}`, value };
      else if (r < 0.9) op = { kind: "rename", id: this.pick(tags), value };
      else op = { kind: "reminder", id: this.pick(contacts), value: this.n };
      const key = `${op.kind === "reminder" ? "r" : op.kind === "tag" || op.kind === "rename" ? "t" : "c"}:${op.id}`;
      if (used.has(key)) continue;
      used.add(key);
      ops.push(op);
    }
    return ops;
  }

  field(table, id, name) {
    const row = this.rows[table].get(id) ?? {};
    this.rows[table].set(id, row);
    row[name] ??= { held: undefined, doubt: [] };
    return row[name];
  }

  /** Writes the page saw succeed. */
  succeeded(ops) {
    for (const op of ops) {
      for (const [table, name, value] of effects(op)) {
        const f = this.field(table, op.id, name);
        f.held = value;
        f.doubt = [];
        this.touched.add(`${table}:${op.id}`);
      }
    }
  }

  /** Writes under way when the process was killed: each may or may not have landed. */
  inDoubt(ops) {
    for (const op of ops)
      for (const [table, name, value] of effects(op)) this.field(table, op.id, name).doubt.push(value);
  }

  /** A row another device put in the cloud: here only once a pass has brought it. */
  fromCloud(table, id, fields) {
    for (const [name, value] of Object.entries(fields)) this.field(table, id, name).doubt.push(value);
    this.inCloud.add(`${table}:${id}`);
  }

  /**
   * Checks the store's rows against what was written; answers the problems found. What the rows
   * hold becomes what they must hold from now on.
   */
  check(store) {
    const problems = [];
    for (const [table, known] of Object.entries(this.rows)) {
      const found = new Map(store[table].map((r) => [r[KEY[table]], r]));
      for (const [id, fields] of known) {
        const row = found.get(id);
        found.delete(id);
        const mustExist = Object.values(fields).some((f) => f.held !== undefined);
        const cloudOnly = this.inCloud.has(`${table}:${id}`);
        if (!row) {
          if (mustExist) problems.push(`${table} ${id} is missing`);
          else if (!cloudOnly) known.delete(id);
          continue;
        }
        this.inCloud.delete(`${table}:${id}`);
        for (const [name, f] of Object.entries(fields)) {
          const allowed = f.held === undefined ? f.doubt : [f.held, ...f.doubt];
          if (!allowed.includes(row[name])) {
            problems.push(`${table} ${id}.${name} is ${JSON.stringify(row[name])}, not ${JSON.stringify(allowed)}`);
          }
          if (!cloudOnly && f.doubt.includes(row[name])) this.touched.add(`${table}:${id}`);
          f.held = row[name];
          f.doubt = [];
        }
      }
      for (const id of found.keys()) problems.push(`${table} ${id} was never written`);
    }
    for (const key of this.touched) this.unsynced.add(key);
    this.touched.clear();
    return problems;
  }

  /** Every row is synchronised. */
  synced() {
    this.unsynced.clear();
    this.touched.clear();
  }

  count() {
    return Object.values(this.rows).reduce((n, m) => n + m.size, 0);
  }
}
