// Sign in, create an account, or reset a forgotten password with an e-mailed code. The screen never
// changes screens itself: a session event does that.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useState, type FormEvent } from "react";

import { cloudClient } from "../data/cloudClient";
import { isDesktopHost } from "../data/host";
import { withTimeout } from "../data/withTimeout";
import { useT, type MessageKey } from "../i18n";
import { Icon } from "../ui/Icon";
import { legalPageUrl } from "./legalPages";
import { loginErrorText, passwordAccepted } from "./loginRules";
import { ServerChoice } from "./ServerChoice";
import "./login.css";

type Mode = "signin" | "signup" | "reset";
type Notice = { key: MessageKey } | { text: string } | null;

export function LoginScreen({ onBack, auth }: { onBack?: () => void; auth?: SupabaseClient["auth"] }) {
  const { t, lang } = useT();
  const [mode, setMode] = useState<Mode>("signin");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [agreed, setAgreed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<Notice>(null);
  const [info, setInfo] = useState<Notice>(null);
  const [step, setStep] = useState<1 | 2>(1);
  const [code, setCode] = useState("");

  const text = (n: Notice) => (n === null ? "" : "key" in n ? t(n.key) : n.text);
  const switchMode = (m: Mode) => {
    setMode(m);
    setError(null);
    setInfo(null);
    setCode("");
    setStep(1);
  };

  const canSubmit =
    !busy &&
    (mode === "reset"
      ? step === 1
        ? email !== ""
        : code !== "" && password !== ""
      : email !== "" && password !== "" && (mode !== "signup" || agreed));

  async function submit() {
    const a = auth ?? cloudClient().auth;
    setError(null);
    setInfo(null);
    setBusy(true);
    const fail = (e: unknown) => setError(loginErrorText(e));
    try {
      if (mode === "signin") {
        const { error: e } = await withTimeout(a.signInWithPassword({ email: email.trim(), password }));
        if (e) fail(e);
      } else if (mode === "signup") {
        if (!agreed) return setError({ key: "login.err.agree" });
        if (!passwordAccepted(password)) return setError({ key: "login.err.weak" });
        const { data, error: e } = await withTimeout(a.signUp({ email: email.trim(), password }));
        if (e) fail(e);
        else if (data.user?.identities && data.user.identities.length === 0) setError({ key: "login.err.exists" });
        else if (!data.session) setInfo({ key: "login.info.sent" });
      } else if (step === 1) {
        const { error: e } = await withTimeout(a.resetPasswordForEmail(email.trim()));
        if (e) return fail(e);
        setInfo({ key: "login.info.code" });
        setStep(2);
      } else {
        if (!passwordAccepted(password)) return setError({ key: "login.err.weak" });
        const verified = await withTimeout(a.verifyOtp({ email: email.trim(), token: code.trim(), type: "recovery" }));
        if (verified.error) return fail(verified.error);
        try {
          const changed = await withTimeout(a.updateUser({ password }));
          if (changed.error) {
            // The code is spent: the next try starts with a new one.
            setStep(1);
            setCode("");
            return fail(changed.error);
          }
          setPassword("");
          switchMode("signin");
          setInfo({ key: "login.info.reset" });
        } finally {
          // The reset's own session ends however the change went; the new password has already
          // ended every other one.
          await a.signOut({ scope: "local" }).catch(() => undefined);
        }
      }
    } catch (e) {
      fail(e);
    } finally {
      setBusy(false);
    }
  }

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (canSubmit) void submit();
  };

  const title = mode === "reset" ? "login.reset" : mode === "signup" ? "login.signup" : "login.title";
  const label = busy
    ? mode === "reset"
      ? "login.sending"
      : mode === "signup"
        ? "login.creating"
        : "login.going"
    : mode === "reset"
      ? step === 1
        ? "login.sendCode"
        : "login.resetDo"
      : mode === "signup"
        ? "login.create"
        : "login.go";

  return (
    <div className="login app-bg">
      <form className="login-card glass-strong fade-up" onSubmit={onSubmit} noValidate>
        <div className="login-brand">
          <div className="login-tile gold-glow">K</div>
          <div>
            <div className="login-name">Kithra</div>
            <div className="login-tagline">{t("brand.tagline")}</div>
          </div>
        </div>
        <h1 className="login-title">{t(title)}</h1>
        {error && (
          <div className="login-box login-error" role="alert">
            {text(error)}
          </div>
        )}
        {info && (
          <div className="login-box login-info" role="status">
            {text(info)}
          </div>
        )}
        <input
          className="login-field"
          type="email"
          inputMode="email"
          autoComplete="email"
          placeholder={t("login.email")}
          aria-label={t("login.email")}
          value={email}
          disabled={mode === "reset" && step === 2}
          onChange={(e) => setEmail(e.target.value)}
        />
        {mode === "reset" && step === 2 && (
          <input
            className="login-field login-code"
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder={t("login.code")}
            aria-label={t("login.code")}
            value={code}
            onChange={(e) => setCode(e.target.value)}
          />
        )}
        {!(mode === "reset" && step === 1) && (
          <div className="login-password">
            <input
              className="login-field"
              type={showPassword ? "text" : "password"}
              autoComplete={mode === "signin" ? "current-password" : "new-password"}
              placeholder={t(mode === "reset" ? "login.newpassword" : "login.password")}
              aria-label={t(mode === "reset" ? "login.newpassword" : "login.password")}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
            <button
              type="button"
              className="login-eye"
              tabIndex={-1}
              aria-label={t(showPassword ? "login.hidePassword" : "login.showPassword")}
              onClick={() => setShowPassword(!showPassword)}
            >
              <Icon name={showPassword ? "eyeOff" : "eye"} size={18} stroke={1.7} />
            </button>
          </div>
        )}
        {mode === "signin" && (
          <button type="button" className="login-forgot" onClick={() => switchMode("reset")}>
            {t("login.forgot")}
          </button>
        )}
        {mode === "signup" && (
          <label className="login-agree">
            <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
            <span>
              {t("login.agreePre")}
              <a href={legalPageUrl("terms", lang)} target="_blank" rel="noreferrer">
                {t("login.terms")}
              </a>
              {t("login.agreeAnd")}
              <a href={legalPageUrl("privacy", lang)} target="_blank" rel="noreferrer">
                {t("login.privacy")}
              </a>
            </span>
          </label>
        )}
        <button type="submit" className={`login-submit mode-${mode}`} disabled={!canSubmit}>
          {t(label)}
        </button>
        <button
          type="button"
          className="login-link"
          onClick={() => switchMode(mode === "signin" ? "signup" : "signin")}
        >
          {t(mode === "reset" ? "login.backSignin" : mode === "signup" ? "login.toLogin" : "login.toSignup")}
        </button>
        {onBack && mode !== "reset" && (
          <button type="button" className="login-link login-back" onClick={onBack}>
            {t("login.backLocal")}
          </button>
        )}
      </form>
      {isDesktopHost() && <ServerChoice />}
    </div>
  );
}
