import { useSyncExternalStore } from "react";

import type { WorkspaceState, WorkspaceStore } from "./store";

/** The workspace's current state; components re-render when it changes. */
export function useWorkspace(store: WorkspaceStore): WorkspaceState {
  return useSyncExternalStore(store.subscribe, store.getState);
}
