// The linked address book for the workspace's data source: made once the local store is there,
// started with it (passes on focus and every 5 minutes) and stopped with the workspace.
import { useEffect, useMemo } from "react";

import { hostInvoke } from "../../data/bridge";
import { CardDavSync } from "../../data/carddav/cardDavSync";
import type { DataSource } from "../../data/dataSource";
import { LocalDataSource } from "../../data/localDataSource";
import { hostCredentialStore } from "../../data/sessionStorageAdapter";
import type { Translate } from "../../i18n";
import type { WorkspaceStore } from "../store";
import { FIELD_TEXT } from "./cardDavRules";

export function useCardDav(store: WorkspaceStore, source: DataSource | null, t: Translate): CardDavSync | null {
  const sync = useMemo(() => {
    if (!(source instanceof LocalDataSource)) return null;
    const invoke = hostInvoke();
    return new CardDavSync({
      source,
      userId: () => store.uid,
      credentials: invoke ? hostCredentialStore(invoke) : null,
      invoke,
      changed: () => void store.refresh(true),
    });
  }, [store, source]);
  // The labels of values kept in the notes, in the language of the moment.
  useEffect(() => sync?.setLabels((field) => t(FIELD_TEXT[field])), [sync, t]);
  useEffect(() => {
    if (!sync) return;
    void sync.start();
    // Each finished load may be another user's (sign-in, sign-out) or a book that moved to the account.
    let loading = store.getState().loading;
    const unsubscribe = store.subscribe(() => {
      const now = store.getState().loading;
      if (loading && !now) void sync.userLoaded();
      loading = now;
    });
    return () => {
      unsubscribe();
      sync.stop();
    };
  }, [store, sync]);
  return sync;
}
