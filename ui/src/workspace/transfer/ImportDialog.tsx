// Import: pick a file, see what it holds and what looks like people already here, choose per
// look-alike, then watch it written batch by batch. A backup file is offered for restoring instead.
import { useEffect, useMemo, useRef, useState } from "react";

import type { AllRows } from "../../data/dataSource";
import { errorMessage, newId } from "../../data/records";
import { formatDay, useT } from "../../i18n";
import { Backdrop } from "../../ui/Backdrop";
import type { WorkspaceStore } from "../store";
import { useWorkspace } from "../useWorkspace";
import { ChoiceButtons } from "./ChoiceButtons";
import { ColumnChooser } from "./ColumnChooser";
import { csvRows, type CsvTable } from "./csvImport";
import { guessedColumns, type ColumnMap } from "./csvLayouts";
import { DuplicateList } from "./DuplicateList";
import { KINDS, type FileAccess } from "./fileAccess";
import type { ImportRow, ParseFailure, Skipped } from "../../cards/importRow";
import { planWrites, type DuplicateChoice } from "../../cards/importPlan";
import { ProgressBar } from "./ProgressBar";
import type { ReadFile } from "./readImportFile";
import { readOffThread } from "./readOffThread";
import type { ReadRequest } from "./readRequest";
import { SkippedList } from "./SkippedList";
import { useImportPreview } from "./useImportPreview";
import "./transfer.css";

type Loaded =
  | { kind: "rows"; name: string; rows: ImportRow[]; skipped: Skipped[] }
  | { kind: "csv"; name: string; table: CsvTable; map: ColumnMap }
  | { kind: "backup"; name: string; rows: AllRows; exportedAt: string };

export function ImportDialog({ store, files }: { store: WorkspaceStore; files: FileAccess }) {
  const { t, lang } = useT();
  const { contacts } = useWorkspace(store);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failure, setFailure] = useState<(ParseFailure & { name: string }) | null>(null);
  const [choices, setChoices] = useState<DuplicateChoice[]>([]);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const [reading, setReading] = useState<{ name: string; done: number; total: number } | null>(null);
  const stop = useRef(false);
  const close = () => store.openTransfer(null);
  // An import under way keeps the dialog: no close button, and Escape leaves it be.
  useEffect(() => store.holdTransfer(progress !== null), [store, progress]);

  const read = useMemo(() => {
    if (loaded?.kind === "rows") return { rows: loaded.rows, skipped: loaded.skipped };
    if (loaded?.kind === "csv") return { rows: csvRows(loaded.table, loaded.map), skipped: loaded.table.skipped };
    return null;
  }, [loaded]);
  const { preview, ready } = useImportPreview(read, contacts);
  const guessed =
    loaded?.kind === "csv" && loaded.table.layout === "other"
      ? guessedColumns(loaded.table.headers, loaded.table.map, loaded.map)
          .map((g) =>
            t("transfer.import.guessitem", { field: t(`transfer.field.${g.field}`), header: g.headers.join(" + ") }),
          )
          .join(t("transfer.import.guesssep"))
      : "";

  // Files are read one at a time, away from the window's thread, with how far it has come shown.
  const readingNow = useRef(false);
  const readFile = async (request: ReadRequest) => {
    if (readingNow.current) return;
    readingNow.current = true;
    setReading({ name: request.name, done: 0, total: 1 });
    try {
      take(
        request.name,
        await readOffThread(request, (done, total) => setReading({ name: request.name, done, total })),
      );
    } catch (e) {
      setFailure({ name: request.name, line: 0, detail: errorMessage(e) });
    } finally {
      readingNow.current = false;
      setReading(null);
    }
  };

  const choose = async () => {
    try {
      const picked = await files.open(t("transfer.import.title"), [KINDS.vcard, KINDS.csv, KINDS.backup]);
      if (picked) void readFile({ name: picked.name, source: picked.bytes });
    } catch (e) {
      setFailure({ name: "", line: 0, detail: errorMessage(e) });
    }
  };

  // A file dropped on the dialog is read as if picked.
  const dropped = (file: File | undefined) => {
    if (file && !progress) void readFile({ name: file.name, source: file });
  };

  const take = (name: string, file: ReadFile) => {
    setFailure(file.kind === "error" ? { name, ...file.error } : null);
    setChoices([]);
    if (file.kind === "vcard") setLoaded({ kind: "rows", name, rows: file.rows, skipped: file.skipped });
    else if (file.kind === "csv") setLoaded({ kind: "csv", name, table: file.table, map: file.table.map });
    else if (file.kind === "backup") setLoaded({ kind: "backup", name, rows: file.rows, exportedAt: file.exportedAt });
    else setLoaded(null);
  };

  const write = async () => {
    if (!preview || !ready) return;
    stop.current = false;
    const writes = planWrites(preview, choices, store.uid, newId);
    setProgress({ done: 0, total: writes.creates.length + writes.merges.length });
    const out = await store.importContacts(
      writes,
      (done, total) => setProgress({ done, total }),
      () => stop.current,
    );
    close();
    const counts = { added: out.added, merged: out.merged, skipped: out.skipped };
    if (out.error) store.showToast(t("transfer.import.failed", { ...counts, message: out.error }), "err");
    else store.showToast(t(out.stopped ? "transfer.import.stopped" : "transfer.import.done", counts));
  };

  const restore = async (rows: AllRows) => {
    setProgress({ done: 0, total: rows.contacts.length + rows.categories.length + rows.reminders.length });
    try {
      const w = await store.restoreBackup(rows);
      close();
      store.showToast(t("transfer.backup.done", { contacts: w.contacts, tags: w.categories, reminders: w.reminders }));
    } catch (e) {
      close();
      store.showToast(t("transfer.import.failed", { added: 0, merged: 0, message: errorMessage(e) }), "err");
    }
  };

  // What is wrong with a file, in the reader's language where Kithra knows it, else in the parser's words.
  const failureDetail = failure?.reason
    ? t(`transfer.fail.${failure.reason}`, { version: failure.value ?? "" })
    : (failure?.detail ?? "");

  const setAll = (c: DuplicateChoice) => setChoices(preview ? preview.rows.map(() => c) : []);
  const allChoice =
    preview && choices.length === preview.rows.length && choices.every((c) => c === choices[0]) ? choices[0]! : null;
  const importable = preview
    ? preview.rows.length - preview.matches.filter((m, i) => m && (choices[i] ?? "merge") === "skip").length
    : 0;

  let body;
  if (reading) {
    body = (
      <div className="transfer-writing">
        <ProgressBar
          done={reading.done}
          total={reading.total}
          label={t("transfer.import.reading", { name: reading.name })}
        />
        <div className="transfer-line">{t("transfer.import.reading", { name: reading.name })}</div>
      </div>
    );
  } else if (progress) {
    body = (
      <div className="transfer-writing">
        <ProgressBar done={progress.done} total={progress.total} label={t("transfer.import.title")} />
        <div className="transfer-line">{t("transfer.import.progress", progress)}</div>
        {loaded?.kind !== "backup" && (
          <button type="button" className="transfer-secondary" onClick={() => (stop.current = true)}>
            {t("transfer.import.stop")}
          </button>
        )}
      </div>
    );
  } else if (loaded?.kind === "backup") {
    const r = loaded.rows;
    body = (
      <>
        <p className="transfer-line">
          {t("transfer.backup.summary", {
            date: formatDay(lang, loaded.exportedAt),
            contacts: r.contacts.length,
            tags: r.categories.length,
            reminders: r.reminders.length,
          })}
        </p>
        <p className="transfer-note">{t("transfer.backup.note")}</p>
        <button type="button" className="dialog-primary transfer-primary gold-fill" onClick={() => void restore(r)}>
          {t("transfer.backup.restore")}
        </button>
      </>
    );
  } else if (loaded && preview) {
    body = (
      <>
        {loaded.kind === "csv" && loaded.table.layout === "other" && (
          <ColumnChooser
            headers={loaded.table.headers}
            map={loaded.map}
            onChange={(map) => setLoaded({ ...loaded, map })}
          />
        )}
        {loaded.kind === "csv" && loaded.table.headerless && (
          <p className="transfer-note">{t("transfer.import.noheader")}</p>
        )}
        {guessed && <p className="transfer-note">{t("transfer.import.guessed", { list: guessed })}</p>}
        <p className="transfer-line">{t("transfer.import.count", { n: preview.rows.length, name: loaded.name })}</p>
        <SkippedList skipped={preview.skipped} />
        {preview.duplicates > 0 && (
          <>
            <div className="transfer-dupes-head">
              <span className="transfer-line">{t("transfer.import.dupes", { n: preview.duplicates })}</span>
              <span className="transfer-all">
                <span>{t("transfer.import.all")}</span>
                <ChoiceButtons value={allChoice} label={t("transfer.import.all")} onChoose={setAll} />
              </span>
            </div>
            <DuplicateList
              preview={preview}
              choices={choices}
              onChoose={(i, c) => {
                const next = preview.rows.map((_, j) => choices[j] ?? "merge");
                next[i] = c;
                setChoices(next);
              }}
            />
          </>
        )}
        <button
          type="button"
          className="dialog-primary transfer-primary gold-fill"
          disabled={!ready || importable === 0}
          onClick={() => void write()}
        >
          {t("transfer.import.go", { n: importable })}
        </button>
      </>
    );
  }

  return (
    <Backdrop onClose={progress ? () => {} : close}>
      <div
        className="dialog transfer glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("transfer.import.title")}
        onDragOver={(e) => e.preventDefault()}
        onDrop={(e) => {
          e.preventDefault();
          dropped(e.dataTransfer.files[0]);
        }}
      >
        <div className="dialog-head">
          <h2 className="dialog-title">{t("transfer.import.title")}</h2>
          {!progress && (
            <button type="button" className="dialog-close" aria-label={t("transfer.close")} onClick={close}>
              ✕
            </button>
          )}
        </div>
        {!progress && (
          <div className="transfer-pick">
            <p className="transfer-note">{t("transfer.import.desc")}</p>
            <button type="button" className="transfer-secondary" onClick={() => void choose()}>
              {t("transfer.import.choose")}
            </button>
          </div>
        )}
        {failure && (
          <p className="transfer-error" role="alert">
            {failure.line > 0
              ? t("transfer.import.error", { name: failure.name, line: failure.line, detail: failureDetail })
              : failure.detail}
          </p>
        )}
        {body}
      </div>
    </Backdrop>
  );
}
