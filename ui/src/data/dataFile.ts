// Where the local database lies on this computer, as the host names it: what a user copies for an
// offline backup.
import { hostInvoke, type Invoke } from "./bridge";
import { LOCAL_DB } from "./localSchema";

/** The file name inside the data folder, from the connection string. */
const FILE = LOCAL_DB.slice(LOCAL_DB.indexOf(":") + 1);

/** The full path of the database file, or null where no host can tell (a plain browser, an old host). */
export async function dataFilePath(invoke: Invoke | null = hostInvoke()): Promise<string | null> {
  if (!invoke) return null;
  try {
    const path = await invoke("plugin:path|resolve_directory", { directory: "appData", path: FILE });
    return typeof path === "string" && path !== "" ? path : null;
  } catch {
    return null;
  }
}
