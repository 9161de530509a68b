// The assistant function, independent of where it runs: the local backend and the Edge Function
// entry (index.ts) both call handleAssist with the caller's user id and the parsed body.
import { classify, greeting, summary, weekly } from "./builtin.ts";
import { askModel, type ModelConfig } from "./model.ts";
import { isAssistLang } from "./phrases/index.ts";
import type { AssistAnswer, AssistRequest, ContactView } from "./types.ts";

export interface AssistDeps {
  /** Takes one request from the user's quota for the day; false when it is spent. */
  takeQuota(userId: string, day: string): Promise<boolean>;
  model: ModelConfig | null;
  fetcher?: typeof fetch;
  /** Today's UTC date (YYYY-MM-DD); the quota day. */
  today?: () => string;
  onModelError?: (e: unknown) => void;
}

export interface AssistResult {
  status: number;
  body: Record<string, unknown>;
}

const MAX_CONTACTS = 200;
const MAX_TEXT = 2000;

class BadRequest extends Error {}

function text(v: unknown): string | null {
  if (v === null || v === undefined) return null;
  if (typeof v !== "string") throw new BadRequest("contact fields must be text");
  return v.slice(0, MAX_TEXT);
}

function contactView(v: unknown): ContactView {
  if (!v || typeof v !== "object" || Array.isArray(v)) throw new BadRequest("contact must be an object");
  const o = v as Record<string, unknown>;
  const strength = o.strength === null || o.strength === undefined ? null : Number(o.strength);
  return {
    name: text(o.name),
    role: text(o.role),
    company: text(o.company),
    industry: text(o.industry),
    city: text(o.city),
    notes: text(o.notes),
    preferences: text(o.preferences),
    resource_tags: text(o.resource_tags),
    strength: strength !== null && Number.isFinite(strength) ? strength : null,
    last_contact_at: text(o.last_contact_at),
    birthday: text(o.birthday),
  };
}

export function parseRequest(body: unknown, today: string): AssistRequest {
  if (!body || typeof body !== "object" || Array.isArray(body)) throw new BadRequest("the body must be a JSON object");
  const b = body as Record<string, unknown>;
  const clientDate =
    typeof b.clientDate === "string" && /^\d{4}-\d{2}-\d{2}$/.test(b.clientDate) ? b.clientDate : today;
  const lang = isAssistLang(b.lang) ? b.lang : "zh";
  switch (b.task) {
    case "reconnect":
    case "summary":
      return { task: b.task, clientDate, lang, contact: contactView(b.contact) };
    case "classify": {
      const name = text(b.name) ?? "";
      const company = text(b.company) ?? undefined;
      const role = text(b.role) ?? undefined;
      return { task: "classify", clientDate, lang, name, ...(company ? { company } : {}), ...(role ? { role } : {}) };
    }
    case "weekly":
      if (!Array.isArray(b.contacts)) throw new BadRequest("contacts must be a list");
      return { task: "weekly", clientDate, lang, contacts: b.contacts.slice(0, MAX_CONTACTS).map(contactView) };
    default:
      throw new BadRequest("task must be one of reconnect, summary, classify, weekly");
  }
}

export function builtinAnswer(r: AssistRequest): AssistAnswer {
  switch (r.task) {
    case "reconnect":
      return greeting(r.contact, r.clientDate, r.lang);
    case "summary":
      return summary(r.contact, r.clientDate, r.lang);
    case "classify":
      return classify(r.name, r.company, r.role, r.lang);
    case "weekly":
      return weekly(r.contacts, r.clientDate, r.lang);
  }
}

export async function handleAssist(userId: string | null, body: unknown, deps: AssistDeps): Promise<AssistResult> {
  if (!userId) return { status: 401, body: { error: "unauthorized", message: "a signed-in session is required" } };
  const today = (deps.today ?? (() => new Date().toISOString().slice(0, 10)))();
  let request: AssistRequest;
  try {
    request = parseRequest(body, today);
  } catch (e) {
    if (e instanceof BadRequest) return { status: 400, body: { error: "bad_request", message: e.message } };
    throw e;
  }
  if (!(await deps.takeQuota(userId, today))) {
    return { status: 429, body: { error: "rate_limit", message: "the daily assistant quota is used up" } };
  }
  if (deps.model) {
    try {
      return { status: 200, body: { ...(await askModel(deps.model, request, deps.fetcher)) } };
    } catch (e) {
      deps.onModelError?.(e);
    }
  }
  return { status: 200, body: { ...builtinAnswer(request) } };
}
