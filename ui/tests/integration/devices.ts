// "Devices" for sync tests: each has its own data folder behind its own kithra-serve, and its own
// signed-in client of the one test cloud.
import type { SupabaseClient } from "@supabase/supabase-js";

import { createSqlBridge } from "../../src/data/bridge";
import { LocalDataSource } from "../../src/data/localDataSource";
import type { ProtectedStore } from "../../src/data/sessionStorageAdapter";
import { startServeBridge, type ServeBridge } from "./serveBridge";

export interface Device {
  ds: LocalDataSource;
  serve: ServeBridge;
  keyring: Map<string, string>;
  /** Everything this device's data source ran through the bridge, newest last. */
  sql(query: string, values?: unknown[]): Promise<Record<string, unknown>[]>;
}

export function memoryKeyring(): ProtectedStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    get: async (k) => data.get(k) ?? null,
    set: async (k, v) => void data.set(k, v),
    remove: async (k) => void data.delete(k),
  };
}

/** A device signed in with `client`; a function gives the client it holds now, as sign-ins change it. */
export async function startDevice(client: SupabaseClient | (() => SupabaseClient)): Promise<Device> {
  const serve = await startServeBridge();
  const bridge = createSqlBridge(serve.invoke);
  const keyring = memoryKeyring();
  const cloud = typeof client === "function" ? client : () => client;
  const ds = new LocalDataSource({ bridge, cloud, credentials: keyring });
  await ds.init();
  // Tests run passes themselves, one at a time, so background passes would only race them.
  ds.bgSync = () => {};
  return {
    ds,
    serve,
    keyring: keyring.data,
    sql: (query, values = []) => bridge.select(ds.db, query, values),
  };
}

/** The devices a test file starts, stopped together when it ends. */
export function deviceSet() {
  const started: Device[] = [];
  return {
    async start(client: SupabaseClient): Promise<Device> {
      const d = await startDevice(client);
      started.push(d);
      return d;
    },
    async stopAll(): Promise<void> {
      for (const d of started) await d.serve.stop();
    },
  };
}

/** A store behind `serve` with no cloud at all, in local use for `userId`. */
export async function localOnlyStore(serve: ServeBridge, userId: string): Promise<LocalDataSource> {
  const store = new LocalDataSource({
    bridge: createSqlBridge(serve.invoke),
    cloud: () => {
      throw new Error("no cloud here");
    },
    credentials: null,
  });
  await store.init();
  await store.setSyncMode(userId, "local");
  return store;
}
