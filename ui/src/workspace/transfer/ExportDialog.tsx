// Export: everyone or the people view's selection, as vCard 4.0 or CSV, or a full backup.
import { useState } from "react";

import { errorMessage, nowIso } from "../../data/records";
import { useT } from "../../i18n";
import { Backdrop } from "../../ui/Backdrop";
import type { WorkspaceStore } from "../store";
import { clientDate } from "../assistant/askAssistant";
import { useWorkspace } from "../useWorkspace";
import { backupJson } from "./backup";
import { contactsToCsv } from "./csvExport";
import { KINDS, type FileAccess, type FileFormat } from "./fileAccess";
import { contactsToVcard } from "../../cards/vcardExport";
import "./transfer.css";

export function ExportDialog({
  store,
  files,
  ids,
}: {
  store: WorkspaceStore;
  files: FileAccess;
  ids: string[] | null;
}) {
  const { t } = useT();
  const { contacts } = useWorkspace(store);
  const [scope, setScope] = useState<"all" | "selection">(ids && ids.length > 0 ? "selection" : "all");
  const [format, setFormat] = useState<FileFormat>("vcard");
  const [busy, setBusy] = useState(false);

  const save = async () => {
    setBusy(true);
    // The day in the file's name is the user's own, not the one in Greenwich.
    const day = clientDate();
    try {
      if (format === "backup") {
        const rows = await store.allRows();
        if (!rows) throw new Error("unavailable");
        const saved = await files.save(
          t("transfer.export.title"),
          `kithra-backup-${day}.json`,
          KINDS.backup,
          backupJson(rows, nowIso()),
        );
        store.openTransfer(null);
        if (saved) store.showToast(t("transfer.export.saved"));
        return;
      }
      const wanted = scope === "selection" && ids ? new Set(ids) : null;
      const chosen = wanted ? contacts.filter((c) => wanted.has(c.id)) : contacts;
      const text = format === "vcard" ? contactsToVcard(chosen) : contactsToCsv(chosen);
      const saved = await files.save(
        t("transfer.export.title"),
        `kithra-contacts-${day}.${format === "vcard" ? "vcf" : "csv"}`,
        KINDS[format],
        text,
      );
      store.openTransfer(null);
      if (saved) store.showToast(t("transfer.export.done", { n: chosen.length }));
    } catch (e) {
      setBusy(false);
      store.showToast(t("transfer.export.failed", { message: errorMessage(e) }), "err");
    }
  };

  const radio = <V extends string>(
    name: string,
    value: V,
    current: V,
    set: (v: V) => void,
    label: string,
    disabled = false,
  ) => (
    <label className="transfer-option">
      <input type="radio" name={name} checked={current === value} disabled={disabled} onChange={() => set(value)} />
      <span>{label}</span>
    </label>
  );

  return (
    <Backdrop onClose={() => store.openTransfer(null)}>
      <div
        className="dialog transfer glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("transfer.export.title")}
      >
        <div className="dialog-head">
          <h2 className="dialog-title">{t("transfer.export.title")}</h2>
          <button
            type="button"
            className="dialog-close"
            aria-label={t("transfer.close")}
            onClick={() => store.openTransfer(null)}
          >
            ✕
          </button>
        </div>
        <fieldset className="transfer-group" disabled={format === "backup"}>
          {radio("scope", "all", scope, setScope, t("transfer.export.all", { n: contacts.length }))}
          {ids &&
            ids.length > 0 &&
            radio("scope", "selection", scope, setScope, t("transfer.export.selection", { n: ids.length }))}
        </fieldset>
        <fieldset className="transfer-group">
          {radio("format", "vcard", format, setFormat, t("transfer.export.vcard"))}
          {radio("format", "csv", format, setFormat, t("transfer.export.csv"))}
          {radio("format", "backup", format, setFormat, t("transfer.export.backup"))}
        </fieldset>
        <button
          type="button"
          className="dialog-primary transfer-primary gold-fill"
          disabled={busy}
          onClick={() => void save()}
        >
          {t("transfer.export.go")}
        </button>
      </div>
    </Backdrop>
  );
}
