// The store's sync and encryption actions: the sync mode, sync now with its progress, the changes
// the cloud refused, and turning end-to-end encryption on, unlocking it and turning it off.
import type { DataSource, SyncMode } from "../../data/dataSource";
import type { RefusedRef } from "../../data/refusals";
import type { MessageKey } from "../../i18n";
import { retryToast } from "../sync/refusedRules";
import { pushProgress } from "../sync/syncRules";
import type { Toast } from "./core";
import { TransferStore } from "./transferStore";

export const PROGRESS_POLL_MS = 300;

export class SyncStore extends TransferStore {
  /** The sync settings show what the data source says now. */
  openSyncSettings(): void {
    this.mirror();
    this.open("syncSettings");
  }

  setSyncMode = async (mode: SyncMode): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.setSyncMode) return;
    if (mode === "cloud" && !this.state.session) {
      this.open("signIn");
      return;
    }
    this.set({ syncMode: mode });
    try {
      await ds.setSyncMode(this.uid, mode);
    } catch (e) {
      this.set({ syncMode: ds.getSyncMode?.() ?? this.state.syncMode });
      this.showToast(this.errorText(e), "err");
      return;
    }
    await this.refresh(true);
    await this.refreshPending();
    this.showToast(this.text(mode === "local" ? "toast.modeLocal" : "toast.modeCloud"));
  };

  syncNow = async (): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.syncNow) return;
    await this.refreshPending();
    const atStart = this.state.pending;
    this.set({ refreshing: true, syncProgress: 0 });
    // The count falls as the rows go; follow it for the progress bar while the pass runs.
    let running = true;
    const follow = async () => {
      while (running) {
        await new Promise((r) => setTimeout(r, PROGRESS_POLL_MS));
        if (!running) return;
        await this.refreshPending();
        if (running) this.set({ syncProgress: pushProgress(atStart, this.state.pending) });
      }
    };
    const following = follow();
    const failure = await ds.syncNow(this.uid).then(
      () => null,
      (e: unknown) => this.errorText(e),
    );
    running = false;
    await following;
    this.set({ syncProgress: null });
    await this.refresh(true);
    await this.refreshPending();
    // What did not go stays pending; the user is told, not shown a success.
    if (failure) this.showToast(this.text("toast.syncFailed", { reason: failure }), "err");
    else this.showToast(this.text("toast.synced"));
  };

  /** Sends a refused change again and says what became of it. */
  retryRefused = (change: RefusedRef) =>
    this.actOnRefused(async (ds, uid) => {
      const outcome = await ds.retryRefused!(uid, change);
      return () => retryToast(outcome, change, this.state.refused, (key, values) => this.text(key, values));
    });

  /** Drops a refused change: the cloud's version where it has one, else it stays here unsent. */
  dropRefused = (change: RefusedRef) =>
    this.actOnRefused(async (ds, uid) => {
      await ds.dropRefused!(uid, change);
      return () => ({ msg: this.text("sync.refused.dropped"), type: "ok" as const });
    });

  protected async actOnRefused(run: (ds: DataSource, uid: string) => Promise<() => Toast>): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds?.retryRefused || !ds.dropRefused || this.state.refusedBusy) return;
    this.set({ refusedBusy: true });
    try {
      const toast = await run(ds, this.uid);
      await this.refreshPending();
      await this.refresh(true);
      const { msg, type } = toast();
      this.showToast(msg, type);
    } catch (e) {
      await this.refreshPending();
      this.showToast(this.text("sync.refused.failed", { reason: this.errorText(e) }), "err");
    } finally {
      this.set({ refusedBusy: false });
    }
  }

  protected async encryption(
    run: ((ds: DataSource, uid: string) => Promise<void>) | null,
    ok: MessageKey,
  ): Promise<void> {
    const ds = this.state.dataSource;
    if (!ds) return;
    this.set({ e2eeBusy: true });
    try {
      if (run) await run(ds, this.uid);
      if (ds.getE2EE) this.set({ e2ee: ds.getE2EE() });
      await this.refreshPending();
      await this.refresh(true);
      if (run) this.showToast(this.text(ok));
    } catch (e) {
      this.showToast(this.errorText(e), "err");
    } finally {
      // A failed flow may still have changed the state (a passphrase taken, then a failed pass).
      this.set({ e2eeBusy: false, ...(ds.getE2EE ? { e2ee: ds.getE2EE() } : {}) });
    }
  }

  enableE2EE = (passphrase: string) =>
    this.encryption(
      this.state.dataSource?.enableE2EE ? (ds, uid) => ds.enableE2EE!(uid, passphrase) : null,
      "toast.e2eeOn",
    );

  unlockE2EE = (passphrase: string) =>
    this.encryption(
      this.state.dataSource?.unlockE2EE ? (ds, uid) => ds.unlockE2EE!(uid, passphrase) : null,
      "toast.unlocked",
    );

  disableE2EE = () =>
    this.encryption(this.state.dataSource?.disableE2EE ? (ds, uid) => ds.disableE2EE!(uid) : null, "toast.e2eeOff");

  /** The user has read the notice that the encryption setting was changed without the passphrase. */
  dismissE2EEChange = async (): Promise<void> => {
    const ds = this.state.dataSource;
    if (!ds?.dismissE2EEChange) return;
    try {
      await ds.dismissE2EEChange(this.uid);
    } catch (e) {
      this.showToast(this.errorText(e), "err");
    }
    if (ds.getE2EE) this.set({ e2ee: ds.getE2EE() });
  };
}
