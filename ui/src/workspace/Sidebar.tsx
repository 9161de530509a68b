import { useT, type MessageKey } from "../i18n";
import { Icon } from "../ui/Icon";
import { AccountMenu } from "./AccountMenu";
import { currentPlatform, withCommandKey } from "./shortcutKeys";
import { VIEWS, type View, type WorkspaceStore } from "./store";
import { useWorkspace } from "./useWorkspace";

const NAV: Record<View, MessageKey> = { graph: "nav.graph", contacts: "nav.contacts", insights: "nav.insights" };

const PALETTE_KEYS = withCommandKey("K", currentPlatform());

export function Sidebar({ store }: { store: WorkspaceStore }) {
  const { t } = useT();
  const s = useWorkspace(store);
  const syncAvailable = !!s.dataSource?.supportsLocalSync;
  return (
    <aside className="sidebar glass">
      {/* Pressing and dragging here moves the window. */}
      <div className="brand" data-kithra-drag-region="">
        <div className="brand-tile gold-glow">K</div>
        <div>
          <div className="brand-name">Kithra</div>
          <div className="brand-tagline">{t("brand.tagline")}</div>
        </div>
      </div>
      <nav className="nav">
        {VIEWS.map((v) => (
          <button
            key={v}
            type="button"
            className={`nav-button transition${s.view === v ? " current" : ""}`}
            aria-current={s.view === v ? "page" : undefined}
            onClick={() => store.setView(v)}
          >
            <Icon name={v} size={18} stroke={1.7} />
            {t(NAV[v])}
          </button>
        ))}
      </nav>
      {!s.sealed && (
        <div className="sidebar-new">
          <button type="button" className="new-contact" onClick={() => store.open("newContact")}>
            <Icon name="plus" size={16} stroke={2.4} />
            {t("shell.newcontact")}
          </button>
        </div>
      )}
      <div className="tools">
        <button type="button" className="tool tool-search transition" onClick={() => store.open("palette")}>
          <Icon name="search" size={16} stroke={1.8} />
          <span className="tool-fill">{t("shell.search")}</span>
          <span className="kbd keycap">{PALETTE_KEYS}</span>
        </button>
        <button type="button" className="tool transition" disabled={s.refreshing} onClick={() => void store.refresh()}>
          <Icon name="refresh" size={16} stroke={1.8} className={s.refreshing ? "spin" : undefined} />
          {t(s.refreshing ? "shell.refreshing" : "shell.refresh")}
        </button>
        {!s.sealed && (
          <button type="button" className="tool transition" onClick={() => store.open("tagManager")}>
            <Icon name="gear" size={16} stroke={1.8} />
            {t("shell.managecats")}
          </button>
        )}
        {syncAvailable && (
          <button type="button" className="tool transition" onClick={() => store.openSyncSettings()}>
            <Icon name={s.syncMode === "local" ? "lock" : "cloud"} size={16} stroke={1.8} />
            <span className="tool-fill tool-lines">
              <span>{t("shell.syncsettings")}</span>
              <span className="tool-mode">{t(s.syncMode === "local" ? "sync.mode.local" : "sync.mode.cloud")}</span>
            </span>
          </button>
        )}
      </div>
      <AccountMenu store={store} />
    </aside>
  );
}
