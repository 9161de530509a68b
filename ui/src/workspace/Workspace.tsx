// The main screen: the sidebar, the main area and the overlays, over one workspace store.
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { cloudClient } from "../data/cloudClient";
import { createDataSource, dataSourceFallbackReason } from "../data/createDataSource";
import { dataFilePath } from "../data/dataFile";
import { isDesktopHost } from "../data/host";
import { takeServerChanged } from "../data/serverSetting";
import { useT } from "../i18n";
import { PALETTE_ACTIONS, PANEL_ACTIONS } from "./actions/actionList";
import { handleShortcut } from "./actions/actionViews";
import { useActions } from "./actions/useActions";
import { LayerHost } from "./layers/LayerHost";
import { MainArea } from "./MainArea";
import { ContactPanel } from "./panel/ContactPanel";
import { askAssistant } from "./assistant/askAssistant";
import { hostInvoke } from "../data/bridge";
import { startReminderNotifier } from "./reminders/reminderNotifier";
import { useCardDav } from "./sync/useCardDav";
import { Sidebar } from "./Sidebar";
import { WorkspaceStore, type Session } from "./store";
import { catColorMap } from "../theme/contactColours";
import { prepareSearchSoon } from "./textSearch";
import { useWorkspace } from "./useWorkspace";
import "./workspace.css";

/** `store`, when given, is used instead of one over the real data source (tests drive it so). */
export function Workspace({
  session,
  deviceId,
  store: given,
}: {
  session: Session | null;
  deviceId: string;
  store?: WorkspaceStore;
}) {
  const [store] = useState(
    () =>
      given ??
      new WorkspaceStore(
        {
          createDataSource: () => createDataSource(cloudClient),
          isDesktopHost,
          fallbackReason: dataSourceFallbackReason,
          deviceId,
          signOut: (scope) => void cloudClient().auth.signOut({ scope }),
          dataFilePath: () => dataFilePath(),
          ask: (task, extra) => askAssistant(cloudClient(), task, extra),
        },
        session,
      ),
  );
  const s = useWorkspace(store);
  const marked = useRef(false);
  const { t } = useT();
  const commands = useActions(store, PALETTE_ACTIONS);
  const panelActions = useActions(store, PANEL_ACTIONS);
  const cardDav = useCardDav(store, s.dataSource, t);

  useEffect(() => {
    // Benchmarks and the curious read when the first data was on screen.
    if (!s.loading && !marked.current) {
      marked.current = true;
      performance.mark("kithra:workspace-ready");
    }
  }, [s.loading]);

  // The searches' index is made once per list, before anyone types.
  useEffect(() => prepareSearchSoon(s.contacts), [s.contacts]);

  useEffect(() => {
    void store.start();
    // Just moved to another server: the user came from the sign-in screen and goes back to it.
    if (!given && isDesktopHost() && takeServerChanged()) store.open("signIn");
    return () => store.dispose();
  }, [store, given]);

  useEffect(() => {
    void store.setSession(session);
  }, [store, session]);

  useEffect(() => {
    // Only the desktop host can show notifications; a browser has no one to ask.
    const invoke = hostInvoke();
    if (!invoke) return;
    const stop = startReminderNotifier({ invoke, getState: store.getState, subscribe: store.subscribe });
    // The host sends this when the user activates one of the notifications.
    const open = (e: Event) => {
      const id = (e as CustomEvent<unknown>).detail;
      if (typeof id === "string") store.openContact(id);
    };
    window.addEventListener("kithra:open-contact", open);
    return () => {
      stop();
      window.removeEventListener("kithra:open-contact", open);
    };
  }, [store]);

  // Attached before the first paint, so a shortcut pressed as soon as the workspace shows is
  // never lost (effects may run a frame or more later on a busy machine).
  useLayoutEffect(() => {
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
      {s.selected && (
        <ContactPanel
          contact={s.selected}
          categories={s.categories}
          catColor={catColorMap(s.categories)}
          reminder={s.reminders[s.selected.id] ?? null}
          ask={store.ask}
          onClose={() => store.select(null)}
          onAssign={(id, tagId) => void store.assignCategory(id, tagId)}
          onCreate={store.createCategory}
          onUpdate={(id, patch) => void store.updateContact(id, patch)}
          onLog={(id) => void store.logContact(id)}
          actions={panelActions}
          onReminder={(id, setting) => void store.setReminder(id, setting)}
        />
      )}
      <LayerHost store={store} commands={commands} cardDav={cardDav} />
    </div>
  );
}
