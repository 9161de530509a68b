// Runs inside the real window: the interface's own data layer (the local data source and its sync
// engine, the host's SQL bridge as page script reaches it, the cloud client as the interface makes
// it), bundled by inPage.mjs and handed to the page through WebDriver. Tests call it as
// `__kithraDataLayer` and read its answers back as plain values.
import { createSqlBridge, hostInvoke } from "../../../ui/src/data/bridge.ts";
import { makeCloudClient, SESSION_KEY } from "../../../ui/src/data/cloudClient.ts";
import { LocalDataSource } from "../../../ui/src/data/localDataSource.ts";
import { CATEGORY_COLUMNS, CONTACT_COLUMNS, errorMessage, REMINDER_COLUMNS } from "../../../ui/src/data/records.ts";
import { SessionStorageAdapter } from "../../../ui/src/data/sessionStorageAdapter.ts";

const TABLES = [
  ["contacts", CONTACT_COLUMNS],
  ["rel_categories", CATEGORY_COLUMNS],
  ["reminders", REMINDER_COLUMNS],
];

let ds = null;
let uid = "";
let pass = null;

/** One write of a test's stream, through the data source's own operation for it. */
function apply(op) {
  switch (op.kind) {
    case "contact":
      return ds.createContact(uid, { id: op.id, name: op.value, company: "" });
    case "edit":
      return ds.updateContact(uid, op.id, { company: op.value });
    case "tag":
      return ds.createCategory(uid, { id: op.id, name: op.value, color: "#4f7cff", sort: 0 });
    case "rename":
      return ds.updateCategory(uid, op.id, { name: op.value });
    case "reminder":
      return ds.setReminder(uid, op.id, { frequency_days: op.value, enabled: 1 });
    default:
      return Promise.reject(new Error(`unknown write ${op.kind}`));
  }
}

globalThis.__kithraDataLayer = {
  /**
   * Opens the local store as the account's. The cloud client finds the account's session where
   * the interface keeps it, as at a start after signing in.
   */
  async open({ url, anonKey, session }) {
    const storage = new SessionStorageAdapter(null);
    await storage.setItem(SESSION_KEY, JSON.stringify(session));
    const cloud = makeCloudClient({ url, anonKey }, storage);
    uid = session.user.id;
    ds = new LocalDataSource({ bridge: createSqlBridge(hostInvoke()), cloud: () => cloud, credentials: null });
    await ds.init();
    // The window's own interface runs in local use and keeps that in the shared settings; this
    // store syncs, and only when a test asks it to.
    ds.mode = "cloud";
    ds.bgSync = () => {};
    return uid;
  },
  /** Runs the writes together; each answers "ok" or its error. Also tells how the last pass stands. */
  async write(ops) {
    const outcomes = await Promise.allSettled(ops.map(apply));
    return {
      outcomes: outcomes.map((o) => (o.status === "fulfilled" ? "ok" : errorMessage(o.reason))),
      pass: pass?.state ?? null,
    };
  },
  /** Starts a pass and returns at once; `passed()` tells how it ended. */
  startSync() {
    pass = { state: "running" };
    const running = pass;
    ds.sync(uid).then(
      () => (running.state = "ok"),
      (e) => (running.state = `failed: ${errorMessage(e)}`),
    );
  },
  passed: () => pass?.state ?? null,
  async sync() {
    await ds.sync(uid);
    return ds.pendingCount(uid);
  },
  /** What a start finds: the file's integrity check, the account's rows, the pending count. */
  async state() {
    const integrity = await ds.bridge.select(ds.db, "PRAGMA integrity_check", []);
    return {
      integrity: integrity.map((r) => r.integrity_check),
      rows: await this.rows(),
      pending: await ds.pendingCount(uid),
    };
  },
  /** Every row of the account in the three tables, with its synchronised flag. */
  async rows() {
    const out = { columns: {} };
    for (const [table, columns] of TABLES) {
      out.columns[table] = columns;
      out[table] = await ds.bridge.select(ds.db, `SELECT ${columns.join(",")},synced FROM ${table} WHERE user_id=?`, [
        uid,
      ]);
    }
    return out;
  },
};
