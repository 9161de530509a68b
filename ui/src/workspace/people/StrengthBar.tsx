import { strengthColor } from "../../theme/contactColours";
import { strengthFill } from "./peopleRules";

/** The strength as a short bar in its strength colour, with the number beside it. */
export function StrengthBar({ strength }: { strength: number }) {
  return (
    <div className="strength">
      <div className="strength-track">
        <div
          className="strength-fill"
          style={{ width: `${strengthFill(strength)}%`, background: strengthColor(strength) }}
        />
      </div>
      <span className="strength-number">{strength}</span>
    </div>
  );
}
