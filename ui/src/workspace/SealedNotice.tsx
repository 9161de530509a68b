import { useT } from "../i18n";
import { Icon } from "../ui/Icon";

/** Shown instead of the views when the account is sealed and this page holds no key for it. */
export function SealedNotice() {
  const { t } = useT();
  return (
    <div className="main-center sealed fade-up" role="note">
      <div className="empty-tile gold-glow" aria-hidden="true">
        <Icon name="lock" size={30} stroke={2} />
      </div>
      <p className="sealed-text">{t("sealed.notice")}</p>
    </div>
  );
}
