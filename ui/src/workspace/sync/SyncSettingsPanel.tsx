// Where the user decides whether the local data leaves the device: the mode, the changes waiting
// for the cloud, sync now, and end-to-end encryption.
import { useState } from "react";

import type { CardDavSync } from "../../data/carddav/cardDavSync";
import type { E2EEStatus, SyncMode } from "../../data/dataSource";
import type { RefusedChange, RefusedRef } from "../../data/refusals";
import { useT } from "../../i18n";
import { Icon } from "../../ui/Icon";
import { CardDavSection } from "./CardDavSection";
import { RefusedChanges } from "./RefusedChanges";
import { e2eeView, MODE_CARDS, passphraseReady } from "./syncRules";
import "./sync.css";

export interface SyncSettingsProps {
  mode: SyncMode;
  pending: number;
  syncing: boolean;
  /** While a sync now runs: how much of what was pending has gone, 0 to 1. */
  progress: number | null;
  e2ee: E2EEStatus;
  busy: boolean;
  /** Changes the cloud refused; shown in cloud mode, each to send again or drop. */
  refused?: readonly RefusedChange[];
  refusedBusy?: boolean;
  onRetryRefused?: (change: RefusedRef) => void;
  onDropRefused?: (change: RefusedRef) => void;
  /** The local database's full path where the host names it; otherwise the folder is described. */
  dataFile?: string | null;
  onSetMode: (mode: SyncMode) => void;
  onSyncNow: () => void;
  onEnableE2EE: (passphrase: string) => void;
  onUnlockE2EE: (passphrase: string) => void;
  onDisableE2EE: () => void;
  /** The user has read the notice that the encryption setting was changed without the passphrase. */
  onDismissE2EEChange?: () => void;
  onClose: () => void;
  /** The linked address book, where the data source keeps links (the local store does). */
  cardDav?: CardDavSync | null;
}

export function SyncSettingsPanel(p: SyncSettingsProps) {
  const { t, parts } = useT();
  const [passphrase, setPassphrase] = useState("");
  // The sentence about the data file, around the place where the file is named.
  const [fileBefore, , fileAfter] = parts("sync.file", { file: "" }, "file");
  const view = e2eeView(p.e2ee);
  const cloud = p.mode === "cloud";

  const submit = () => {
    const typed = passphrase;
    setPassphrase("");
    if (view.action === "unlock") p.onUnlockE2EE(typed);
    else p.onEnableE2EE(typed);
  };

  return (
    <div className="sync-layer" onMouseDown={(e) => e.target === e.currentTarget && p.onClose()}>
      <div
        className="sync-dialog glass-strong fade-up"
        role="dialog"
        aria-modal="true"
        aria-label={t("shell.syncsettings")}
      >
        <div className="sync-head">
          <h2 className="sync-title">{t("shell.syncsettings")}</h2>
          <button type="button" className="sync-close" aria-label={t("common.close")} onClick={p.onClose}>
            ✕
          </button>
        </div>
        <p className="sync-lead">{t("sync.lead")}</p>

        <div className="sync-modes">
          {MODE_CARDS.map((card) => {
            const current = card.mode === p.mode;
            return (
              <button
                key={card.mode}
                type="button"
                aria-pressed={current}
                className={`sync-mode${current ? " current" : ""}`}
                onClick={() => p.onSetMode(card.mode)}
              >
                <Icon name={card.icon} size={20} stroke={1.7} className="sync-mode-icon" />
                <span className="sync-mode-text">
                  <span className="sync-mode-title">
                    {t(card.title)}
                    {current && <span className="sync-mode-current">{`● ${t("sync.current")}`}</span>}
                  </span>
                  <span className="sync-mode-desc">{t(card.description)}</span>
                </span>
              </button>
            );
          })}
        </div>

        <div className="sync-box sync-pending">
          <div className="sync-pending-row">
            <span>{t("sync.pending.label")}</span>
            <span className={`sync-pending-count${p.pending > 0 ? " some" : ""}`}>
              {t("sync.items", { n: p.pending })}
            </span>
          </div>
          {cloud && p.syncing && p.progress !== null && (
            <div
              className="sync-progress"
              role="progressbar"
              aria-label={t("sync.progress")}
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(p.progress * 100)}
            >
              <span style={{ width: `${p.progress * 100}%` }} />
            </div>
          )}
          {cloud ? (
            <button type="button" className="sync-now" disabled={p.syncing} onClick={p.onSyncNow}>
              {t(p.syncing ? "sync.syncing" : "sync.now")}
            </button>
          ) : (
            p.pending > 0 && <p className="sync-local-note">{t("sync.local.note")}</p>
          )}
        </div>

        {cloud && p.refused && p.onRetryRefused && p.onDropRefused && (
          <RefusedChanges
            refused={p.refused}
            busy={p.syncing || !!p.refusedBusy}
            onRetry={p.onRetryRefused}
            onDrop={p.onDropRefused}
          />
        )}

        {cloud && (
          <div className={`sync-box sync-e2ee${p.e2ee.enabled ? " enabled" : ""}`}>
            <div className="sync-e2ee-head">
              <Icon name="lock" size={15} stroke={1.9} className="sync-e2ee-icon" /> {t("sync.e2ee")}{" "}
              {view.badge === "on" && <span className="sync-badge on">{`● ${t("sync.badge.on")}`}</span>}
              {view.badge === "locked" && <span className="sync-badge locked">{`● ${t("sync.badge.locked")}`}</span>}
            </div>
            <p className="sync-e2ee-text">
              {t("sync.e2ee.text")}
              <span className="sync-e2ee-web"> {t("sync.e2ee.web")}</span>
            </p>
            {p.e2ee.changedWithoutPassphrase && (
              <div className="sync-e2ee-changed" role="alert">
                <p>{`⚠ ${t("sync.e2eeChanged.notice")}`}</p>
                {p.onDismissE2EEChange && (
                  <button type="button" onClick={p.onDismissE2EEChange}>
                    {t("common.gotIt")}
                  </button>
                )}
              </div>
            )}
            {view.action ? (
              <div className="sync-pass-row">
                <input
                  type="password"
                  className="sync-pass"
                  aria-label={t("sync.pass")}
                  placeholder={t("sync.pass.hint")}
                  value={passphrase}
                  onChange={(e) => setPassphrase(e.currentTarget.value)}
                />
                <button
                  type="button"
                  className="sync-pass-go"
                  disabled={!passphraseReady(passphrase, p.busy)}
                  onClick={submit}
                >
                  {t(p.busy ? "sync.busy" : view.action === "unlock" ? "sync.pass.unlock" : "sync.pass.enable")}
                </button>
              </div>
            ) : (
              <button type="button" className="sync-e2ee-off" disabled={p.busy} onClick={p.onDisableE2EE}>
                {t("sync.e2ee.off")}
              </button>
            )}
          </div>
        )}

        {p.cardDav && <CardDavSection sync={p.cardDav} encrypted={p.e2ee.enabled} />}

        <p className="sync-foot">
          {fileBefore}
          {p.dataFile ? (
            <code>{p.dataFile}</code>
          ) : (
            <>
              {t("sync.file.folder")} / <code>kithra.db</code>
            </>
          )}
          {fileAfter}
        </p>
      </div>
    </div>
  );
}
