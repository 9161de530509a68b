// "Phone contacts (CardDAV)" in the sync settings: connect, pick a book, preview the first sync,
// then the linked book's state, "sync now" and a question before a pass deletes many contacts.
import { useState, useSyncExternalStore } from "react";

import type { CardDavSync } from "../../data/carddav/cardDavSync";
import { useT } from "../../i18n";
import { DuplicateList } from "../transfer/DuplicateList";
import type { DuplicateChoice } from "../../cards/importPlan";
import { canConnect, FAULT_TEXT } from "./cardDavRules";

/** `encrypted`: end-to-end encryption is on, which the address book server does not share. */
export function CardDavSection({ sync, encrypted }: { sync: CardDavSync; encrypted: boolean }) {
  const { t } = useT();
  const s = useSyncExternalStore(sync.subscribe, sync.getState);
  const [server, setServer] = useState(s.server);
  const [username, setUsername] = useState(s.username);
  const [password, setPassword] = useState("");
  const [choices, setChoices] = useState<DuplicateChoice[]>([]);
  const busy = s.phase === "connecting";
  const title = t("carddav.title");

  return (
    <section className="sync-box sync-carddav" aria-label={title}>
      <h3 className="sync-carddav-head">{title}</h3>
      <p className="sync-carddav-text">{t("carddav.lead")}</p>

      {(s.phase === "off" || s.phase === "connecting") && (
        <form
          className="sync-carddav-form"
          onSubmit={(e) => {
            e.preventDefault();
            void sync.connect(server, username, password);
          }}
        >
          <input
            className="sync-pass"
            aria-label={t("carddav.server")}
            placeholder={t("carddav.server")}
            value={server}
            onChange={(e) => setServer(e.currentTarget.value)}
          />
          <input
            className="sync-pass"
            aria-label={t("carddav.user")}
            placeholder={t("carddav.user")}
            autoComplete="username"
            value={username}
            onChange={(e) => setUsername(e.currentTarget.value)}
          />
          <input
            className="sync-pass"
            type="password"
            aria-label={t("carddav.password")}
            placeholder={t("carddav.password")}
            autoComplete="current-password"
            value={password}
            onChange={(e) => setPassword(e.currentTarget.value)}
          />
          <button type="submit" className="sync-carddav-go" disabled={!canConnect(server, username, password, busy)}>
            {t(busy ? "carddav.connecting" : "carddav.connect")}
          </button>
        </form>
      )}

      {s.phase === "choose" && (
        <div className="sync-carddav-books" role="group" aria-label={t("carddav.choose")}>
          {s.books.map((b) => (
            <button key={b.url} type="button" className="sync-carddav-quiet" onClick={() => void sync.chooseBook(b)}>
              {b.name}
            </button>
          ))}
        </div>
      )}

      {s.phase === "preview" && s.read && (
        <div className="sync-carddav-preview">
          <p className="sync-carddav-text">
            {t("carddav.preview", { n: s.read.preview.rows.length, d: s.read.preview.duplicates })}
          </p>
          {encrypted && (
            <p className="sync-carddav-fault" role="alert">
              {t("carddav.e2ee")}
            </p>
          )}
          <DuplicateList
            preview={s.read.preview}
            choices={choices}
            onChoose={(i, c) =>
              setChoices((now) => {
                const next = [...now];
                next[i] = c;
                return next;
              })
            }
          />
          <div className="sync-carddav-actions">
            <button type="button" className="sync-carddav-go" onClick={() => void sync.link(choices)}>
              {t("carddav.link")}
            </button>
            <button type="button" className="sync-carddav-quiet" onClick={() => sync.cancel()}>
              {t("carddav.cancel")}
            </button>
          </div>
        </div>
      )}

      {s.phase === "linked" && (
        <>
          <p className="sync-carddav-text">{t("carddav.linked", { server: s.server })}</p>
          {s.last && (
            <p className="sync-carddav-text">{t("carddav.last", { pulled: s.last.pulled, pushed: s.last.pushed })}</p>
          )}
          <div className="sync-carddav-actions">
            <button type="button" className="sync-carddav-go" disabled={s.syncing} onClick={() => void sync.syncNow()}>
              {t(s.syncing ? "sync.syncing" : "sync.now")}
            </button>
            <button
              type="button"
              className="sync-carddav-quiet"
              disabled={s.syncing}
              onClick={() => void sync.disconnect()}
            >
              {t("carddav.disconnect")}
            </button>
          </div>
        </>
      )}

      {s.askDeletes !== null && (
        <div className="sync-e2ee-changed" role="alert">
          <p>{t("carddav.ask", { n: s.askDeletes })}</p>
          <div className="sync-carddav-actions">
            <button type="button" className="sync-carddav-go" onClick={() => sync.answerDeletes(true)}>
              {t("carddav.ask.yes")}
            </button>
            <button type="button" className="sync-carddav-quiet" onClick={() => sync.answerDeletes(false)}>
              {t("carddav.ask.no")}
            </button>
          </div>
        </div>
      )}

      {s.fault && (
        <p className="sync-carddav-fault" role="alert">
          {t(FAULT_TEXT[s.fault])}
        </p>
      )}

      {s.skipped.length > 0 && (
        <details className="sync-carddav-skipped">
          <summary>{t("carddav.skipped", { n: s.skipped.length })}</summary>
          <ul>
            {s.skipped.map((href) => (
              <li key={href}>
                <code>{href}</code>
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}
