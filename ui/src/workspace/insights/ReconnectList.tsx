// "该维护的关系": strong relationships that have gone quiet, with a greeting or a logged contact at hand.
import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import { Icon } from "../../ui/Icon";
import { strengthColor, tint } from "../../theme/contactColours";
import { initial } from "./weeklyRules";

export function ReconnectList({
  entries,
  onSelect,
  onCompose,
  onLog,
}: {
  entries: { contact: Contact; days: number }[];
  onSelect: (c: Contact) => void;
  onCompose: (c: Contact) => void;
  onLog: (id: string) => void;
}) {
  const { t } = useT();
  return (
    <section className="insights-card glass" aria-label={t("insights.reconnect")}>
      <div className="reconnect-head">
        <span className="insights-card-title">{t("insights.reconnect")}</span>
        <span className="reconnect-hint">{t("insights.reconnect.hint")}</span>
      </div>
      {entries.length === 0 ? (
        <p className="reconnect-none">
          {t("insights.reconnect.none")} <Icon name="check" size={14} stroke={2} className="reconnect-none-icon" />
        </p>
      ) : (
        <ul className="reconnect-rows">
          {entries.map(({ contact: c, days }) => {
            const colour = strengthColor(c.strength);
            const line = [c.role, c.company].filter(Boolean).join(" · ") || "—";
            return (
              <li key={c.id} className="reconnect-row" onClick={() => onSelect(c)}>
                <span
                  className="reconnect-avatar"
                  style={{ background: `radial-gradient(circle at 35% 30%, ${colour}, ${tint(colour, 60)})` }}
                >
                  {initial(c.name)}
                </span>
                <span className="reconnect-who">
                  <span className="reconnect-name">{c.name || "—"}</span>
                  <span className="reconnect-line">{line}</span>
                </span>
                <span className="reconnect-actions">
                  <button
                    type="button"
                    className="reconnect-compose"
                    onClick={(e) => {
                      e.stopPropagation();
                      onCompose(c);
                    }}
                  >
                    ✦ {t("insights.reconnect.compose")}
                  </button>
                  <button
                    type="button"
                    className="reconnect-log"
                    onClick={(e) => {
                      e.stopPropagation();
                      onLog(c.id);
                    }}
                  >
                    ✓ {t("insights.reconnect.log")}
                  </button>
                </span>
                <span className="reconnect-days">{t("insights.reconnect.days", { n: days })}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
