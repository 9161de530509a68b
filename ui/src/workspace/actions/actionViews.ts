// The registry's actions as a place shows them (named in the reader's language, with the
// platform's key hint, enabled or not right now), and the window's keyboard shortcuts.
import type { Translate } from "../../i18n";
import type { IconName } from "../../ui/Icon";
import type { WorkspaceState, WorkspaceStore } from "../store";
import { ACTIONS, actionOf, type Action, type ActionId, type Label } from "./actionList";
import { ariaCommandKey, withCommandKey } from "./keyHints";

export interface ActionView {
  id: ActionId;
  /** The name in the palette and the menus. */
  label: string;
  /** The name on a button of its own. */
  name: string;
  hint?: string;
  icon?: IconName;
  mark?: string;
  /** The shortcut as shown ("Ctrl+K", "⌘K"), and as aria-keyshortcuts names it; null without one. */
  keys: string | null;
  ariaKeys: string | null;
  enabled: boolean;
  /** A button for it is left out. */
  hidden: boolean;
  busy: boolean;
  /** Runs it, if it is enabled when asked. */
  run: () => void;
}

export function labelText(label: Label, t: Translate): string {
  return typeof label === "string" ? t(label) : t(label.key, { view: t(label.view) });
}

/** Runs `action` when the store's current state allows it; true when it ran. */
export function runAction(store: WorkspaceStore, action: Action): boolean {
  const s = store.getState();
  if (!action.enabled(s)) return false;
  action.run(store, s);
  return true;
}

export function actionViews(
  store: WorkspaceStore,
  s: WorkspaceState,
  t: Translate,
  platform: string,
  ids: readonly ActionId[],
): ActionView[] {
  return ids.map((id) => {
    const a = actionOf(id);
    const enabled = a.enabled(s);
    const busy = a.busy?.when(s) ?? false;
    const label = labelText(a.label, t);
    const name = busy ? a.busy!.name : a.name;
    return {
      id,
      label,
      name: name ? t(name) : label,
      ...(a.hint ? { hint: t(a.hint) } : {}),
      ...(a.icon ? { icon: a.icon } : {}),
      ...(a.mark ? { mark: a.mark } : {}),
      keys: a.key ? withCommandKey(a.key, platform) : null,
      ariaKeys: a.key ? ariaCommandKey(a.key, platform) : null,
      enabled,
      hidden: !enabled && !!a.hideWhenOff,
      busy,
      run: () => void runAction(store, a),
    };
  });
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

/**
 * Runs the action whose key was pressed with Mod (Ctrl or ⌘, either counts, on every platform);
 * true when one matched, so the caller suppresses the platform's default for that key, also when
 * the action is disabled and does not run. Escape belongs to the layer host.
 */
export function handleShortcut(store: WorkspaceStore, e: KeyPress): boolean {
  if (e.ctrlKey || e.metaKey) {
    const key = e.key.toLowerCase();
    const hit = ACTIONS.find((a) => a.key?.toLowerCase() === key);
    if (!hit) return false;
    runAction(store, hit);
    return true;
  }
  return false;
}
