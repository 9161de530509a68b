// Where the user decides whether the local data leaves the device: the mode, the changes waiting
// for the cloud, sync now, and end-to-end encryption.
import { useState } from "react";

import type { E2EEStatus, SyncMode } from "../../data/dataSource";
import type { RefusedChange, RefusedRef } from "../../data/refusals";
import { RefusedChanges } from "./RefusedChanges";
import { E2EE_CHANGED_NOTICE, e2eeView, MODE_CARDS, passphraseReady } from "./syncRules";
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
}

export function SyncSettingsPanel(p: SyncSettingsProps) {
  const [passphrase, setPassphrase] = useState("");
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
      <div className="sync-dialog glass-strong fade-up" role="dialog" aria-label="同步设置">
        <div className="sync-head">
          <h2 className="sync-title">同步设置</h2>
          <button type="button" className="sync-close" aria-label="关闭" onClick={p.onClose}>
            ✕
          </button>
        </div>
        <p className="sync-lead">数据始终以本机 SQLite 为准；下面决定它是否、以及如何离开设备。</p>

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
                <span className="sync-mode-emoji">{card.emoji}</span>
                <span className="sync-mode-text">
                  <span className="sync-mode-title">
                    {card.title}
                    {current && <span className="sync-mode-current">● 当前</span>}
                  </span>
                  <span className="sync-mode-desc">{card.description}</span>
                </span>
              </button>
            );
          })}
        </div>

        <div className="sync-box sync-pending">
          <div className="sync-pending-row">
            <span>待同步改动</span>
            <span className={`sync-pending-count${p.pending > 0 ? " some" : ""}`}>{p.pending} 项</span>
          </div>
          {cloud && p.syncing && p.progress !== null && (
            <div
              className="sync-progress"
              role="progressbar"
              aria-label="同步进度"
              aria-valuemin={0}
              aria-valuemax={100}
              aria-valuenow={Math.round(p.progress * 100)}
            >
              <span style={{ width: `${p.progress * 100}%` }} />
            </div>
          )}
          {cloud ? (
            <button type="button" className="sync-now" disabled={p.syncing} onClick={p.onSyncNow}>
              {p.syncing ? "同步中…" : "立即同步"}
            </button>
          ) : (
            p.pending > 0 && <p className="sync-local-note">这些改动留在本地。切回「云同步」后会一次性推送上云。</p>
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
              🔐 端到端加密 {view.badge === "on" && <span className="sync-badge on">● 已开启</span>}
              {view.badge === "locked" && <span className="sync-badge locked">● 已锁定</span>}
            </div>
            <p className="sync-e2ee-text">
              开启后云端只存密文，服务器/开发者也看不到内容。口令永不上传，忘记无法找回。
              <span className="sync-e2ee-web"> 开启后网页版将读不了该账号。</span>
            </p>
            {p.e2ee.changedWithoutPassphrase && (
              <div className="sync-e2ee-changed" role="alert">
                <p>⚠ {E2EE_CHANGED_NOTICE}</p>
                {p.onDismissE2EEChange && (
                  <button type="button" onClick={p.onDismissE2EEChange}>
                    知道了
                  </button>
                )}
              </div>
            )}
            {view.action ? (
              <div className="sync-pass-row">
                <input
                  type="password"
                  className="sync-pass"
                  aria-label="加密口令"
                  placeholder="加密口令（≥8位）"
                  value={passphrase}
                  onChange={(e) => setPassphrase(e.currentTarget.value)}
                />
                <button
                  type="button"
                  className="sync-pass-go"
                  disabled={!passphraseReady(passphrase, p.busy)}
                  onClick={submit}
                >
                  {p.busy ? "处理中…" : view.action === "unlock" ? "解锁" : "启用"}
                </button>
              </div>
            ) : (
              <button type="button" className="sync-e2ee-off" disabled={p.busy} onClick={p.onDisableE2EE}>
                关闭加密（把明文重新推上云）
              </button>
            )}
          </div>
        )}

        <p className="sync-foot">
          数据文件：
          {p.dataFile ? (
            <code>{p.dataFile}</code>
          ) : (
            <>
              本机应用支持目录 / <code>kithra.db</code>
            </>
          )}
          。想彻底离线备份，直接复制这个文件即可。
        </p>
      </div>
    </div>
  );
}
