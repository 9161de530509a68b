import type { Toast } from "./store";

export function ToastView({ toast }: { toast: Toast | null }) {
  if (!toast) return null;
  return (
    // The key restarts the entrance whenever a new toast replaces the old one.
    <div key={`${toast.type}:${toast.msg}`} className={`toast glass-strong fade-up toast-${toast.type}`} role="status">
      {toast.type === "ok" ? "✓ " : "⚠ "}
      {toast.msg}
    </div>
  );
}
