// The rows of a file that look like people already in Kithra, each with its choice.
import { useT } from "../../i18n";
import { ChoiceButtons } from "./ChoiceButtons";
import type { DuplicateChoice, ImportPreview } from "../../cards/importPlan";

// Past this many the list shows only the first ones; "for all" still decides every one.
export const LISTED_DUPLICATES = 200;

export function DuplicateList({
  preview,
  choices,
  onChoose,
}: {
  preview: ImportPreview;
  choices: readonly DuplicateChoice[];
  onChoose: (index: number, choice: DuplicateChoice) => void;
}) {
  const { t } = useT();
  const listed: number[] = [];
  preview.matches.forEach((m, i) => {
    if (m && listed.length < LISTED_DUPLICATES) listed.push(i);
  });
  return (
    <ul className="transfer-dupes">
      {listed.map((i) => {
        const row = preview.rows[i]!;
        const match = preview.matches[i]!;
        return (
          <li key={i} className="transfer-dupe">
            <div className="transfer-dupe-who">
              <span className="transfer-dupe-name">{row.name}</span>
              <span className="transfer-dupe-match">{t("transfer.import.looks", { name: match.name ?? "—" })}</span>
            </div>
            <ChoiceButtons value={choices[i] ?? "merge"} label={row.name ?? ""} onChoose={(c) => onChoose(i, c)} />
          </li>
        );
      })}
    </ul>
  );
}
