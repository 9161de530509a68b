// The quiet "Server" line under the sign-in form (desktop only): the build's cloud, or the user's
// own server by address and public key, checked before it is kept.
import { useState, type FormEvent } from "react";

import { changeServer } from "../data/cloudClient";
import { chosenServer } from "../data/serverSetting";
import { useT, type MessageKey } from "../i18n";
import { checkServer, serverLabel, type ServerProblem } from "./serverRules";

const PROBLEM_TEXT: Record<ServerProblem, MessageKey> = {
  address: "login.server.err.address",
  insecure: "login.server.err.insecure",
  key: "login.server.err.key",
  unreachable: "login.server.err.unreachable",
  certificate: "login.server.err.certificate",
  notKithra: "login.server.err.notKithra",
  wrongKey: "login.server.err.wrongKey",
};

export function ServerChoice() {
  const { t } = useT();
  const [current] = useState(chosenServer);
  const [open, setOpen] = useState(false);
  const [own, setOwn] = useState(current !== null);
  const [address, setAddress] = useState(current?.url ?? "");
  const [key, setKey] = useState(current?.anonKey ?? "");
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<ServerProblem | null>(null);

  async function use(e: FormEvent) {
    e.preventDefault();
    setProblem(null);
    if (!own) return current ? changeServer(null) : setOpen(false);
    setBusy(true);
    try {
      const checked = await checkServer(address, key);
      if ("problem" in checked) setProblem(checked.problem);
      else if (checked.choice.url === current?.url && checked.choice.anonKey === current.anonKey) setOpen(false);
      else await changeServer(checked.choice);
    } finally {
      setBusy(false);
    }
  }

  if (!open) {
    return (
      <button type="button" className="login-server-line" onClick={() => setOpen(true)}>
        {t("login.server")}: {serverLabel(current) ?? t("login.server.build")}
      </button>
    );
  }
  return (
    <form className="login-server glass-strong" onSubmit={(e) => void use(e)} noValidate>
      <fieldset className="login-server-kind">
        <legend>{t("login.server")}</legend>
        <label>
          <input type="radio" name="server" checked={!own} onChange={() => setOwn(false)} />
          {t("login.server.build")}
        </label>
        <label>
          <input type="radio" name="server" checked={own} onChange={() => setOwn(true)} />
          {t("login.server.own")}
        </label>
      </fieldset>
      {own && (
        <>
          <input
            className="login-field"
            type="url"
            inputMode="url"
            placeholder={t("login.server.address")}
            aria-label={t("login.server.address")}
            value={address}
            onChange={(e) => setAddress(e.target.value)}
          />
          <input
            className="login-field"
            placeholder={t("login.server.key")}
            aria-label={t("login.server.key")}
            spellCheck={false}
            value={key}
            onChange={(e) => setKey(e.target.value)}
          />
        </>
      )}
      {problem && (
        <div className="login-box login-error" role="alert">
          {t(PROBLEM_TEXT[problem])}
        </div>
      )}
      <p className="login-server-note">{t("login.server.note")}</p>
      <div className="login-server-actions">
        <button type="button" className="login-link" onClick={() => setOpen(false)}>
          {t("login.server.cancel")}
        </button>
        <button type="submit" className="login-submit" disabled={busy || (own && (!address || !key))}>
          {t(busy ? "login.server.checking" : "login.server.use")}
        </button>
      </div>
    </form>
  );
}
