// The quiet "Server" line under the sign-in form (desktop only): the build's cloud, or the user's
// own server by address and public key. A new server is checked on a page that may reach it
// (the interface starts again for that), and kept only when it answers as a Kithra server.
import { useEffect, useState, type FormEvent } from "react";

import { changeServer } from "../data/cloudClient";
import { hostInvoke } from "../data/bridge";
import { reachServer } from "../data/carddav/hostTransport";
import { chosenServer, pageUrlFor, serverToCheck, setServerToCheck } from "../data/serverSetting";
import { useT, type MessageKey } from "../i18n";
import { probeServer, serverLabel, typedServer, type ServerProblem } from "./serverRules";

const PROBLEM_TEXT: Record<ServerProblem, MessageKey> = {
  address: "login.server.err.address",
  insecure: "login.server.err.insecure",
  key: "login.server.err.key",
  unreachable: "login.server.err.unreachable",
  unreachableSecure: "login.server.err.unreachableSecure",
  certificate: "login.server.err.certificate",
  notKithra: "login.server.err.notKithra",
  wrongKey: "login.server.err.wrongKey",
};

export function ServerChoice() {
  const { t } = useT();
  const [current] = useState(chosenServer);
  const [checking] = useState(serverToCheck);
  const [open, setOpen] = useState(checking !== null);
  const [own, setOwn] = useState(checking !== null || current !== null);
  const [address, setAddress] = useState(checking?.url ?? current?.url ?? "");
  const [key, setKey] = useState(checking?.anonKey ?? current?.anonKey ?? "");
  const [busy, setBusy] = useState(checking !== null);
  const [problem, setProblem] = useState<ServerProblem | null>(null);

  // The server put up for its check before this start: this page may reach it.
  useEffect(() => {
    if (!checking) return;
    let gone = false;
    const invoke = hostInvoke();
    const reach = invoke ? (url: string) => reachServer(invoke, url) : undefined;
    void probeServer(checking, fetch, reach).then((found) => {
      if (gone) return;
      setServerToCheck(null);
      if (!found) return changeServer(checking);
      history.replaceState(history.state, "", pageUrlFor(location.href, current));
      setProblem(found);
      setBusy(false);
    });
    return () => {
      gone = true;
    };
  }, [checking, current]);

  function use(e: FormEvent) {
    e.preventDefault();
    setProblem(null);
    if (!own) {
      if (current) void changeServer(null);
      else setOpen(false);
      return;
    }
    const typed = typedServer(address, key);
    if ("problem" in typed) return setProblem(typed.problem);
    if (typed.choice.url === current?.url && typed.choice.anonKey === current.anonKey) return setOpen(false);
    setBusy(true);
    setServerToCheck(typed.choice);
    location.replace(pageUrlFor(location.href, current, typed.choice));
  }

  if (!open) {
    return (
      <button type="button" className="login-server-line" onClick={() => setOpen(true)}>
        {t("login.server.line", { name: serverLabel(current) ?? t("login.server.build") })}
      </button>
    );
  }
  return (
    <form className="login-server glass-strong" onSubmit={use} noValidate>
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
