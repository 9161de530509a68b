// Edge Function entry (Deno). The caller's session is checked with the project's auth service,
// the quota is counted by the ai_assist_take_quota database function (service role), and the
// answer comes from the same module the local backend runs.
import { handleAssist } from "./assist.ts";

interface DenoLike {
  serve(handler: (req: Request) => Promise<Response>): unknown;
  env: { get(name: string): string | undefined };
}
const deno = (globalThis as unknown as { Deno: DenoLike }).Deno;
const env = (name: string) => deno.env.get(name) ?? "";

const cors = {
  "access-control-allow-origin": "*",
  "access-control-allow-headers": "authorization, x-client-info, apikey, content-type",
  "access-control-allow-methods": "POST, OPTIONS",
};

async function userIdOf(req: Request): Promise<string | null> {
  const auth = req.headers.get("authorization");
  if (!auth) return null;
  const res = await fetch(`${env("SUPABASE_URL")}/auth/v1/user`, {
    headers: { authorization: auth, apikey: env("SUPABASE_ANON_KEY") },
  });
  if (!res.ok) return null;
  const user = (await res.json()) as { id?: unknown };
  return typeof user.id === "string" ? user.id : null;
}

async function takeQuota(userId: string, day: string): Promise<boolean> {
  const key = env("SUPABASE_SERVICE_ROLE_KEY");
  const res = await fetch(`${env("SUPABASE_URL")}/rest/v1/rpc/ai_assist_take_quota`, {
    method: "POST",
    headers: { apikey: key, authorization: `Bearer ${key}`, "content-type": "application/json" },
    body: JSON.stringify({ p_user_id: userId, p_day: day, p_limit: Number(env("KITHRA_AI_DAILY_QUOTA") || 50) }),
  });
  if (!res.ok) throw new Error(`quota check failed: HTTP ${res.status}`);
  return (await res.json()) === true;
}

deno.serve(async (req: Request) => {
  if (req.method === "OPTIONS") return new Response(null, { status: 204, headers: cors });
  if (req.method !== "POST") return new Response(null, { status: 405, headers: cors });
  let body: unknown;
  try {
    body = await req.json();
  } catch {
    body = null;
  }
  const baseUrl = env("KITHRA_AI_BASE_URL");
  const result = await handleAssist(await userIdOf(req), body, {
    takeQuota,
    model:
      baseUrl && env("KITHRA_AI_MODEL")
        ? {
            baseUrl,
            apiKey: env("KITHRA_AI_API_KEY") || null,
            model: env("KITHRA_AI_MODEL"),
            timeoutMs: Number(env("KITHRA_AI_TIMEOUT_MS") || 20000),
          }
        : null,
    onModelError: (e) => console.warn("ai-assist: model failed, built-in answer used:", (e as Error).message),
  });
  return new Response(JSON.stringify(result.body), {
    status: result.status,
    headers: { ...cors, "content-type": "application/json" },
  });
});
