// Picks the data source: the local store inside the desktop host, the cloud tables elsewhere or
// when the local store cannot start.
import type { SupabaseClient } from "@supabase/supabase-js";

import { createSqlBridge, hostInvoke, type Invoke } from "./bridge";
import { cloudSettings } from "./cloudClient";
import { CloudDataSource } from "./cloudDataSource";
import type { DataSource } from "./dataSource";
import { isDesktopHost } from "./host";
import { LocalDataSource } from "./localDataSource";
import { errorMessage } from "./records";
import { hostCredentialStore } from "./sessionStorageAdapter";

let fallbackReason: string | null = null;

/** Why the local data source could not start in this run, or null. */
export function dataSourceFallbackReason(): string | null {
  return fallbackReason;
}

export async function createDataSource(
  cloud: () => SupabaseClient,
  invoke: Invoke | null = hostInvoke(),
  server: string = cloudSettings().url,
): Promise<DataSource> {
  if (isDesktopHost()) {
    try {
      if (!invoke) throw new Error("the host's command bridge is missing");
      const local = new LocalDataSource({
        bridge: createSqlBridge(invoke),
        cloud,
        credentials: hostCredentialStore(invoke),
        server,
      });
      await local.init();
      return local;
    } catch (e) {
      fallbackReason = errorMessage(e);
      console.error("[dataSource] 本地模式初始化失败，回退到云端：", e);
    }
  }
  return new CloudDataSource(cloud());
}
