// The dimmed layer under a dialog: a mouse press on the layer itself closes the dialog; a press
// that starts inside the dialog never does, wherever it is released.
import type { ReactNode } from "react";

import "./dialog.css";

export function Backdrop({
  onClose,
  className = "dialog-backdrop",
  children,
}: {
  onClose: () => void;
  /** Where the layer sits and how it places the dialog. */
  className?: string;
  children: ReactNode;
}) {
  return (
    <div
      className={className}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      {children}
    </div>
  );
}
