import type { ReactNode } from "react";

import type { ActionView } from "./actionViews";

/**
 * A button that runs one action: left out while the action is hidden, disabled while it cannot
 * run, its shortcut named to assistive technology and, unless a key cap inside shows it, in its
 * tooltip.
 */
export function ActionButton({
  action,
  className,
  keyCap = false,
  children,
  ...rest
}: {
  action: ActionView;
  className: string;
  keyCap?: boolean;
  children: ReactNode;
  role?: "menuitem";
  "aria-current"?: "page";
}) {
  if (action.hidden) return null;
  return (
    <button
      type="button"
      className={className}
      disabled={!action.enabled}
      title={!keyCap && action.keys ? action.keys : undefined}
      aria-keyshortcuts={action.ariaKeys ?? undefined}
      onClick={() => action.run()}
      {...rest}
    >
      {children}
      {keyCap && action.keys && <span className="kbd keycap">{action.keys}</span>}
    </button>
  );
}
