// The sync settings panel as an open layer: the store's state in, the store's actions out.
import type { CardDavSync } from "../../data/carddav/cardDavSync";
import type { WorkspaceState, WorkspaceStore } from "../store";
import { SyncSettingsPanel } from "./SyncSettingsPanel";

export function SyncSettingsLayer({
  store,
  state: s,
  cardDav,
}: {
  store: WorkspaceStore;
  state: WorkspaceState;
  cardDav: CardDavSync | null;
}) {
  return (
    <SyncSettingsPanel
      mode={s.syncMode}
      pending={s.pending}
      syncing={s.refreshing}
      progress={s.syncProgress}
      e2ee={s.e2ee}
      busy={s.e2eeBusy}
      refused={s.refused}
      refusedBusy={s.refusedBusy}
      onRetryRefused={(change) => void store.retryRefused(change)}
      onDropRefused={(change) => void store.dropRefused(change)}
      dataFile={s.dataFile}
      onSetMode={(mode) => void store.setSyncMode(mode)}
      onSyncNow={() => void store.syncNow()}
      onEnableE2EE={(passphrase) => void store.enableE2EE(passphrase)}
      onUnlockE2EE={(passphrase) => void store.unlockE2EE(passphrase)}
      onDisableE2EE={() => void store.disableE2EE()}
      onDismissE2EEChange={() => void store.dismissE2EEChange()}
      onClose={() => store.close("syncSettings")}
      cardDav={cardDav}
    />
  );
}
