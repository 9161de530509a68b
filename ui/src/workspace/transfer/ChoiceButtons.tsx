// Skip, merge or add anyway: for one look-alike, or for all of them.
import { useT } from "../../i18n";
import type { DuplicateChoice } from "../../cards/importPlan";

const CHOICES: DuplicateChoice[] = ["skip", "merge", "add"];

export function ChoiceButtons({
  value,
  label,
  onChoose,
}: {
  value: DuplicateChoice | null;
  label: string;
  onChoose: (choice: DuplicateChoice) => void;
}) {
  const { t } = useT();
  return (
    <div className="transfer-choices" role="radiogroup" aria-label={label}>
      {CHOICES.map((c) => (
        <button
          key={c}
          type="button"
          role="radio"
          aria-checked={value === c}
          className="transfer-choice"
          onClick={() => onChoose(c)}
        >
          {t(`transfer.choice.${c}`)}
        </button>
      ))}
    </div>
  );
}
