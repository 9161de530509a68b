// A data source held in memory, for tests that drive the workspace without a database: it
// answers loads with a copy of what it was given and records every write.
import type { DataSource } from "../data/dataSource";
import type { Dataset } from "../data/records";
import { WorkspaceStore, type Session, type SignOutScope } from "./store";

/** An in-memory data source whose writes fail while `failing` is set. */
export function memorySource(data: Dataset) {
  const calls: string[] = [];
  let onChange: () => void = () => {};
  const state = {
    failing: false,
    calls,
    notify: () => onChange(),
    lastSyncError: null as string | null,
    // Sealed by another device, as the cloud data source finds it: nothing to read.
    sealed: false,
  };
  const write =
    (name: string) =>
    async (...args: unknown[]) => {
      calls.push(`${name} ${JSON.stringify(args.slice(1))}`);
      if (state.failing) throw new Error("offline");
    };
  const ds: DataSource = {
    load: async () => {
      calls.push("load");
      return state.sealed ? { contacts: [], categories: [], reminders: {} } : structuredClone(data);
    },
    createContact: write("createContact"),
    updateContact: write("updateContact"),
    bulkAssignCategory: write("bulkAssignCategory"),
    createCategory: write("createCategory"),
    updateCategory: write("updateCategory"),
    deleteCategory: write("deleteCategory"),
    setReminder: write("setReminder"),
    subscribe: (_uid, cb) => {
      onChange = cb;
      return () => (onChange = () => {});
    },
    supportsLocalSync: true,
    getSyncMode: () => "cloud",
    setSyncMode: async (uid, mode) => void calls.push(`setSyncMode ${uid} ${mode}`),
    claimAccount: async (from, to) => void calls.push(`claim ${from} ${to}`),
    lastSyncError: () => state.lastSyncError,
    pendingCount: async () => 0,
    isSealed: () => state.sealed,
  };
  return { ds, state };
}

/** A workspace on the desktop over `data` in memory, started and loaded; sign-outs are recorded. */
export async function startedOver(data: Dataset, session: Session | null = null) {
  const { ds, state } = memorySource(data);
  const signOuts: SignOutScope[] = [];
  const store = new WorkspaceStore(
    {
      createDataSource: async () => ds,
      isDesktopHost: () => true,
      fallbackReason: () => null,
      deviceId: "dev",
      signOut: (scope) => signOuts.push(scope),
    },
    session,
  );
  await store.start();
  return { store, ds, source: state, signOuts };
}
