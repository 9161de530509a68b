// Requests and answers of the assistant function. Runs unchanged in Node and in Deno.
import type { AssistLang } from "./phrases/index.ts";

/** The contact fields the interface sends (never ids, phone, e-mail or timestamps other than last contact). */
export interface ContactView {
  name?: string | null;
  role?: string | null;
  company?: string | null;
  industry?: string | null;
  city?: string | null;
  notes?: string | null;
  preferences?: string | null;
  resource_tags?: string | null;
  strength?: number | null;
  last_contact_at?: string | null;
  birthday?: string | null;
}

/** The language the answer is written in; Simplified Chinese when the request names none we know. */
interface Written {
  lang: AssistLang;
}

export type AssistRequest =
  | ({ task: "reconnect" | "summary"; clientDate: string; contact: ContactView } & Written)
  | ({ task: "classify"; clientDate: string; name: string; company?: string; role?: string } & Written)
  | ({ task: "weekly"; clientDate: string; contacts: ContactView[] } & Written);

export interface TextAnswer {
  text: string;
}
export interface ClassifyAnswer {
  industry: string;
  tags: string[];
}
export interface Pick {
  name: string;
  reason: string;
  opener: string;
}
export interface WeeklyAnswer {
  picks: Pick[];
}
export type AssistAnswer = TextAnswer | ClassifyAnswer | WeeklyAnswer;
