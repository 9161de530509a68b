// Signing in from the workspace: the sign-in screen over it, holding focus until it is left.
import { LoginScreen } from "../account/LoginScreen";
import { useT } from "../i18n";
import { useDialogFocus } from "../ui/useDialogFocus";

export function SignInOverlay({ onBack }: { onBack: () => void }) {
  const { t } = useT();
  const focusBox = useDialogFocus<HTMLDivElement>(onBack);
  return (
    <div ref={focusBox} className="signin-overlay" role="dialog" aria-modal="true" aria-label={t("shell.signin")}>
      <LoginScreen onBack={onBack} />
    </div>
  );
}
