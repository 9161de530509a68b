// The main screen: the sidebar, the main area and the overlays, over one workspace store.
import { useEffect, useRef, useState } from "react";

import { LoginScreen } from "../account/LoginScreen";
import { cloudClient } from "../data/cloudClient";
import { createDataSource, dataSourceFallbackReason } from "../data/createDataSource";
import { isDesktopHost } from "../data/host";
import { handleShortcut } from "./commands";
import { MainArea } from "./MainArea";
import { PendingDialog } from "./PendingDialog";
import { PendingPanel } from "./PendingPanel";
import { askAssistant } from "./assistant/askAssistant";
import { SyncSettingsPanel } from "./sync/SyncSettingsPanel";
import { Sidebar } from "./Sidebar";
import { WorkspaceStore, type Session } from "./store";
import { ToastView } from "./ToastView";
import { useWorkspace } from "./useWorkspace";
import "./workspace.css";

export function Workspace({ session, deviceId }: { session: Session | null; deviceId: string }) {
  const [store] = useState(
    () =>
      new WorkspaceStore(
        {
          createDataSource: () => createDataSource(cloudClient),
          isDesktopHost,
          fallbackReason: dataSourceFallbackReason,
          deviceId,
          signOut: () => void cloudClient().auth.signOut(),
          ask: (task, extra) => askAssistant(cloudClient(), task, extra),
        },
        session,
      ),
  );
  const s = useWorkspace(store);
  const marked = useRef(false);

  useEffect(() => {
    // Benchmarks and the curious read when the first data was on screen.
    if (!s.loading && !marked.current) {
      marked.current = true;
      performance.mark("kithra:workspace-ready");
    }
  }, [s.loading]);

  useEffect(() => {
    void store.start();
    return () => store.dispose();
  }, [store]);

  useEffect(() => {
    void store.setSession(session);
  }, [store, session]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (handleShortcut(store, e)) e.preventDefault();
    };
    const onFocus = () => store.focused();
    window.addEventListener("keydown", onKey);
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("focus", onFocus);
    };
  }, [store]);

  return (
    <div className="workspace app-bg">
      <Sidebar store={store} />
      <MainArea store={store} />
      {s.selected && <PendingPanel contact={s.selected} onClose={() => store.select(null)} />}
      {s.tagManagerOpen && <PendingDialog title="管理分类" onClose={() => store.open("tagManagerOpen", false)} />}
      {s.syncSettingsOpen && s.dataSource?.supportsLocalSync && (
        <SyncSettingsPanel
          mode={s.syncMode}
          pending={s.pending}
          syncing={s.refreshing}
          progress={s.syncProgress}
          e2ee={s.e2ee}
          busy={s.e2eeBusy}
          onSetMode={(mode) => void store.setSyncMode(mode)}
          onSyncNow={() => void store.syncNow()}
          onEnableE2EE={(passphrase) => void store.enableE2EE(passphrase)}
          onUnlockE2EE={(passphrase) => void store.unlockE2EE(passphrase)}
          onDisableE2EE={() => void store.disableE2EE()}
          onClose={() => store.closeSyncSettings()}
        />
      )}
      {s.newContactOpen && <PendingDialog title="新建联系人" onClose={() => store.open("newContactOpen", false)} />}
      <ToastView toast={s.toast} />
      {s.quickSearchOpen && (
        <div className="palette-layer">
          <PendingDialog title="快速搜索" closeOnEscape onClose={() => store.open("quickSearchOpen", false)} />
        </div>
      )}
      {s.signInOpen && (
        <div className="signin-overlay">
          <LoginScreen onBack={() => store.open("signInOpen", false)} />
        </div>
      )}
    </div>
  );
}
