import { useT } from "../i18n";

/** Shown instead of the views when the account is sealed and this page holds no key for it. */
export function SealedNotice() {
  const { t } = useT();
  return (
    <div className="main-center sealed fade-up" role="note">
      <div className="empty-tile gold-glow" aria-hidden="true">
        🔐
      </div>
      <p className="sealed-text">{t("sealed.notice")}</p>
    </div>
  );
}
