// Signing in from the workspace: the sign-in screen over it.
import { LoginScreen } from "../account/LoginScreen";
import { useT } from "../i18n";

export function SignInOverlay({ onBack }: { onBack: () => void }) {
  const { t } = useT();
  return (
    <div className="signin-overlay" role="dialog" aria-modal="true" aria-label={t("shell.signin")}>
      <LoginScreen onBack={onBack} />
    </div>
  );
}
