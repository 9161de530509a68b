// The desktop notifications for due contacts: one each for a few, one for all of them when many
// are due at once. Pure: texts come from the `t` it is given.
import type { Translate } from "../../i18n";
import type { DueContact } from "./dueRules";

/** More due at once than this make one notification for them all. */
export const GROUP_OVER = 3;
/** Names a grouped notification lists before "and N more". */
const NAMES_LISTED = 3;

export interface Notice {
  /** Replaces an earlier notification with the same tag. */
  tag: string;
  title: string;
  body: string;
  /** The contact that activating the notification opens. */
  contactId: string;
}

const nameOf = (d: DueContact, t: Translate) => d.contact.name?.trim() || t("remind.unnamed");

export function notices(due: readonly DueContact[], t: Translate): Notice[] {
  const first = due[0];
  if (!first) return [];
  if (due.length <= GROUP_OVER) {
    return due.map((d) => ({
      tag: `due-${d.contact.id}`,
      title: t("remind.one.title", { name: nameOf(d, t) }),
      body: d.neverContacted ? t("remind.one.never", { days: d.days }) : t("remind.one.body", { days: d.days }),
      contactId: d.contact.id,
    }));
  }
  const names = due
    .slice(0, NAMES_LISTED)
    .map((d) => nameOf(d, t))
    .join(t("remind.list.sep"));
  const rest = due.length - NAMES_LISTED;
  return [
    {
      tag: "due-many",
      title: t("remind.many.title", { n: due.length }),
      body: t("remind.many.body", { names, n: rest }),
      // The longest overdue comes first and is the one opened.
      contactId: first.contact.id,
    },
  ];
}
