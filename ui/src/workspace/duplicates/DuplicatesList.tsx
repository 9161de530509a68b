// The people view's list of possible duplicates: each pair, why it looks like one person, and a
// way into the merge dialog.
import type { Contact } from "../../data/records";
import { useT } from "../../i18n";
import type { DuplicatePair } from "../../cards/matching";
import "./duplicates.css";

const REASON = { email: "dupes.reason.email", phone: "dupes.reason.phone", name: "dupes.reason.name" } as const;

function Who({ contact }: { contact: Contact }) {
  const detail = [contact.company, contact.email ?? contact.phone].filter(Boolean).join(" · ");
  return (
    <div className="dupes-who">
      <div className="dupes-name">{contact.name || "—"}</div>
      {detail && <div className="dupes-detail">{detail}</div>}
    </div>
  );
}

export function DuplicatesList({
  pairs,
  onMerge,
  onHide,
}: {
  pairs: readonly DuplicatePair<Contact>[];
  onMerge: (a: string, b: string) => void;
  onHide: () => void;
}) {
  const { t } = useT();
  return (
    <section className="dupes glass fade-up" aria-label={t("dupes.title")}>
      <div className="dupes-head">
        <h2 className="dupes-title">{t("dupes.title")}</h2>
        <button type="button" className="dupes-hide" onClick={onHide}>
          {t("dupes.hide")}
        </button>
      </div>
      <ul className="dupes-list">
        {pairs.map(({ a, b, reason }) => (
          <li className="dupes-pair" key={`${a.id}|${b.id}`}>
            <Who contact={a} />
            <span className="dupes-link" aria-hidden="true">
              ⟷
            </span>
            <Who contact={b} />
            <span className="dupes-reason">{t(REASON[reason])}</span>
            <button type="button" className="dupes-merge" onClick={() => onMerge(a.id, b.id)}>
              {t("dupes.merge")}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
