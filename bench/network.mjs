// A user's network in the real window's local store, and the moment the workspace shows it: what
// the window benchmarks start from.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { startSession, tempHome } from "../host/tests/desktop/harness.mjs";

// The local store's schema and a network: written with Python's sqlite3, as the app would find it.
const SEED = String.raw`
import sqlite3, sys, uuid, random
db = sqlite3.connect(sys.argv[1])
db.executescript("""
CREATE TABLE IF NOT EXISTS contacts ( id TEXT PRIMARY KEY, user_id TEXT, name TEXT, role TEXT, company TEXT, industry TEXT, city TEXT, phone TEXT, email TEXT, notes TEXT, resource_tags TEXT, met_at TEXT, birthday TEXT, preferences TEXT, strength INTEGER DEFAULT 50, last_contact_at TEXT, interaction_count INTEGER DEFAULT 0, category_id TEXT, is_demo INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS rel_categories ( id TEXT PRIMARY KEY, user_id TEXT, name TEXT, color TEXT, sort INTEGER DEFAULT 0, preset_key TEXT DEFAULT '', created_at TEXT, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS reminders ( contact_id TEXT PRIMARY KEY, user_id TEXT, frequency_days INTEGER DEFAULT 30, enabled INTEGER DEFAULT 1, updated_at TEXT, deleted_at TEXT, synced INTEGER DEFAULT 0 );
CREATE TABLE IF NOT EXISTS sync_meta ( key TEXT PRIMARY KEY, value TEXT );
""")
user, n = sys.argv[2], int(sys.argv[3])
random.seed(7)
now = "2026-12-01T00:00:00.000Z"
tags = [(str(uuid.uuid4()), user, "分类%d" % i, "#4aa3df", i + 1, "", now, now) for i in range(20 if n else 0)]
db.executemany("INSERT INTO rel_categories (id,user_id,name,color,sort,preset_key,created_at,updated_at) VALUES (?,?,?,?,?,?,?,?)", tags)
rows = []
for i in range(n):
    rows.append((str(uuid.uuid4()), user, "联系人%05d" % i, "经理", "公司%d" % (i % 300), "行业%d" % (i % 10), "城市%d" % (i % 40), "1380000%04d" % (i % 10000),
                 "备注 " * 8, random.randint(0, 100), now, random.randint(0, 30), tags[i % 20][0] if tags else None, now, now))
db.executemany("INSERT INTO contacts (id,user_id,name,role,company,industry,city,phone,notes,strength,last_contact_at,interaction_count,category_id,created_at,updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", rows)
db.executemany("INSERT INTO reminders (contact_id,user_id,frequency_days,enabled,updated_at) VALUES (?,?,30,1,?)", [(r[0], user, now) for r in rows[:2000]])
db.execute("INSERT OR REPLACE INTO sync_meta (key,value) VALUES ('sync_mode','local')")
db.commit()
`;

/** Puts `contacts` contacts (and 20 tags when there are any) into a home's kithra.db for a device. */
function seedNetwork(home, device, contacts) {
  const folder = join(home.env.XDG_DATA_HOME, "com.brenmoor.kithra");
  mkdirSync(folder, { recursive: true });
  execFileSync("python3", ["-c", SEED, join(folder, "kithra.db"), device, String(contacts)]);
}

/** The epoch ms at which the workspace marked itself ready. */
export async function readyAt(session) {
  await session.waitForLoad();
  let ready = null;
  for (let i = 0; i < 1200 && ready === null; i++) {
    ready = await session.execute(`
      const m = performance.getEntriesByName("kithra:workspace-ready")[0];
      return m ? performance.timeOrigin + m.startTime : null;`);
    if (ready === null) await new Promise((r) => setTimeout(r, 25));
  }
  if (ready === null) throw new Error("the workspace never became ready");
  return ready;
}

/**
 * A user's next start: a fresh home whose first start made the profile and the device id, with
 * `contacts` contacts then stored for that device. Answers the home and the environment to start in.
 */
export async function homeWithNetwork(contacts) {
  const home = tempHome();
  const env = { ...home.env, LANGUAGE: "", LC_ALL: "", LANG: "zh_CN.UTF-8" };
  try {
    const first = await startSession(env);
    let device;
    try {
      await readyAt(first);
      device = await first.execute(`return localStorage.getItem("kithra_device_id")`);
    } finally {
      await first.close();
    }
    if (contacts) seedNetwork(home, device, contacts);
  } catch (e) {
    home.remove();
    throw e;
  }
  return { home, env };
}
