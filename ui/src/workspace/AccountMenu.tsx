import { useEffect, useRef, useSyncExternalStore } from "react";

import { LANGS, setLang, useT, type Lang } from "../i18n";
import { Icon } from "../ui/Icon";
import { Switch } from "../ui/Switch";
import { hasLayer } from "./layers/layers";
import { notificationsOn, setNotificationsOn, subscribeNotificationsOn } from "./reminders/deviceSettings";
import { ACCOUNT_ACTIONS } from "./actions/actionList";
import { ActionButton } from "./actions/ActionButton";
import { useActions } from "./actions/useActions";
import { initialOf, type WorkspaceStore } from "./store";
import { useWorkspace } from "./useWorkspace";

/**
 * The account badge and, while open, its menu: who is signed in, the language, keep-in-touch
 * notifications on this device, sign in, or sign out of this device or of every device.
 */
export function AccountMenu({ store }: { store: WorkspaceStore }) {
  const { t, lang } = useT();
  const s = useWorkspace(store);
  const notify = useSyncExternalStore(subscribeNotificationsOn, notificationsOn, notificationsOn);
  const box = useRef<HTMLDivElement>(null);
  const actions = useActions(store, ACCOUNT_ACTIONS);
  const local = !s.session;
  const email = s.session?.email ?? "";
  const first = local ? t("shell.localmode") : email;
  const second = local ? t("sync.mode.local") : t("shell.signedin");

  const open = hasLayer(s.layers, "accountMenu");

  // Escape is the layer host's; a press outside closes the menu here.
  useEffect(() => {
    if (!open) return;
    const close = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) store.close("accountMenu");
    };
    window.addEventListener("mousedown", close);
    return () => window.removeEventListener("mousedown", close);
  }, [open, store]);

  return (
    <div className="account" ref={box}>
      {open && (
        <div className="account-menu fade-up">
          <div className="account-lines">
            <div className="account-first">{first}</div>
            <div className="account-second">{second}</div>
          </div>
          <div className="account-divider" />
          <div className="account-lang" role="group" aria-labelledby="account-lang-caption">
            <label id="account-lang-caption" className="account-lang-label" htmlFor="account-lang">
              {t("lang.label")}
            </label>
            <select id="account-lang" value={lang} onChange={(e) => setLang(e.target.value as Lang)}>
              {LANGS.map((l) => (
                <option key={l.code} value={l.code}>
                  {l.name}
                </option>
              ))}
            </select>
          </div>
          <div className="account-notify" role="group" aria-labelledby="account-notify-label">
            <span id="account-notify-label">{t("remind.switch")}</span>
            <Switch on={notify} labelledBy="account-notify-label" onToggle={() => setNotificationsOn(!notify)} />
          </div>
          <div className="account-divider" />
          {/* Only the account's actions make the menu; the settings above are ordinary controls. */}
          <div className="account-action" role="menu" aria-label={first}>
            {actions.map((a) => (
              <ActionButton
                key={a.id}
                action={a}
                role="menuitem"
                className={`${a.id === "signin" ? "account-signin" : "account-signout"} transition`}
              >
                {a.icon && <Icon name={a.icon} size={15} stroke={1.8} />}
                {a.label}
              </ActionButton>
            ))}
          </div>
        </div>
      )}
      <button
        type="button"
        className="account-badge transition"
        aria-expanded={open}
        onClick={() => store.toggle("accountMenu")}
      >
        <span className="account-avatar">{initialOf(email)}</span>
        <span className="account-text">
          <span className="account-first">{first}</span>
          <span className="account-second">{second}</span>
        </span>
        <Icon name="chevron" size={14} stroke={2} className={`account-chevron${open ? " open" : ""}`} />
      </button>
    </div>
  );
}
