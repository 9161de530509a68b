// /functions/v1/ai-assist in the local backend: the same module as the Edge Function, with the
// session checked here and the quota counted in the instance's database.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Context } from "./context.ts";
import { HttpError, parseJsonBody, readBody, sendJson } from "./http.ts";
import { handleAssist } from "../functions/ai-assist/assist.ts";
import type { Auth } from "./auth.ts";

export async function handleFunction(
  ctx: Context,
  auth: Auth,
  req: IncomingMessage,
  res: ServerResponse,
  name: string,
) {
  if (name !== "ai-assist") throw new HttpError(404, { error: "not_found", message: `no function named ${name}` });
  if (req.method !== "POST") throw new HttpError(405, { error: "method_not_allowed", message: "use POST" });
  const body = parseJsonBody(await readBody(req, 1024 * 1024));
  let userId: string | null = null;
  try {
    userId = (await auth.claims(req)).sub;
  } catch {
    userId = null;
  }
  const { ai } = ctx.settings;
  const result = await handleAssist(userId, body, {
    takeQuota: async (uid, day) =>
      (
        await ctx.db.admin.query<{ ok: boolean }>("select public.ai_assist_take_quota($1, $2, $3) as ok", [
          uid,
          day,
          ai.dailyQuota,
        ])
      ).rows[0].ok,
    model:
      ai.baseUrl && ai.model
        ? { baseUrl: ai.baseUrl, apiKey: ai.apiKey, model: ai.model, timeoutMs: ai.timeoutMs }
        : null,
    onModelError: (e) => ctx.log(`ai-assist: model failed, built-in answer used: ${(e as Error).message}`),
  });
  sendJson(res, result.status, result.body);
}
