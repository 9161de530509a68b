import { useT } from "../../i18n";
import { COLOUR_NAMES, TAG_PALETTE } from "./tagRules";

/**
 * Palette colours as round dots, wrapping; the chosen one drawn larger, with a ring when `ring`
 * names the surface colour the ring's gap shows.
 */
export function ColourDots({
  count = TAG_PALETTE.length,
  chosen,
  size,
  ring,
  onChoose,
}: {
  /** How many of the palette's colours, from the first. */
  count?: number;
  /** The chosen colour, or one that is not in the palette (nothing marked). */
  chosen: string;
  size: "small" | "large";
  ring?: "space-600" | "space-700";
  onChoose: (colour: string) => void;
}) {
  const { t } = useT();
  return (
    <div className={`colour-dots ${size}`}>
      {TAG_PALETTE.slice(0, count).map((colour) => {
        const on = colour === chosen.toLowerCase();
        return (
          <button
            key={colour}
            type="button"
            className={`colour-dot transition${on ? " on" : ""}${on && ring ? ` ring-${ring}` : ""}`}
            style={{ background: colour, color: colour }}
            aria-label={t(COLOUR_NAMES[colour])}
            aria-pressed={on}
            onClick={() => onChoose(colour)}
          />
        );
      })}
    </div>
  );
}
