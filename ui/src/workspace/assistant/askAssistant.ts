// Requests to the assistant function: one operation, four tasks, and the contact data each sends.
import type { SupabaseClient } from "@supabase/supabase-js";

import type { Contact } from "../../data/records";

export type AssistantTask = "reconnect" | "summary" | "classify" | "weekly";
export type AssistantFailure = "unauth" | "rate_limit" | "error";
export type AssistantResult = { ok: true; data: Record<string, unknown> } | { ok: false; reason: AssistantFailure };

/** What the assistant may know of a contact: these fields, in this order, and nothing else. */
export function assistantContactView(c: Contact) {
  return {
    name: c.name,
    role: c.role,
    company: c.company,
    industry: c.industry,
    city: c.city,
    notes: c.notes,
    preferences: c.preferences,
    resource_tags: c.resource_tags,
    strength: c.strength,
    last_contact_at: c.last_contact_at,
    birthday: c.birthday,
  };
}

/** Today in the device's own calendar, as YYYY-MM-DD. */
export function clientDate(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The weekly task's contacts: the 40 strongest, strongest first; ties keep the list's order. */
export function weeklyPayload(contacts: readonly Contact[]) {
  const strongest = contacts.slice().sort((a, b) => b.strength - a.strength);
  return { contacts: strongest.slice(0, 40).map(assistantContactView) };
}

/** The classify task's fields: the name, and company and role only when they say something. */
export function classifyPayload(c: Contact) {
  return {
    name: c.name,
    ...(c.company ? { company: c.company } : {}),
    ...(c.role ? { role: c.role } : {}),
  };
}

/** The failure a status of a refused call stands for. */
export function failureOf(status: number | null): AssistantFailure {
  if (status === 429) return "rate_limit";
  if (status === 401) return "unauth";
  return "error";
}

/** The HTTP status of a failed function call, or null when no answer came back. */
function statusOf(error: unknown): number | null {
  const context = (error as { context?: unknown } | null)?.context;
  return context instanceof Response ? context.status : null;
}

/**
 * Asks the assistant. Without a session nothing is sent and the answer is "unauth"; every failure
 * comes back as a reason, never as an exception.
 */
export async function askAssistant(
  client: SupabaseClient | null,
  task: AssistantTask,
  extra: Record<string, unknown>,
  now: Date = new Date(),
): Promise<AssistantResult> {
  if (!client) return { ok: false, reason: "unauth" };
  let session;
  try {
    session = (await client.auth.getSession()).data.session;
  } catch {
    session = null;
  }
  if (!session) return { ok: false, reason: "unauth" };
  try {
    const answer = await client.functions.invoke<unknown>("ai-assist", {
      body: { task, clientDate: clientDate(now), ...extra },
    });
    const data: unknown = answer.data;
    const error: unknown = answer.error;
    if (error) return { ok: false, reason: failureOf(statusOf(error)) };
    return { ok: true, data: data && typeof data === "object" ? (data as Record<string, unknown>) : {} };
  } catch (e) {
    return { ok: false, reason: failureOf(statusOf(e)) };
  }
}
