// /rest/v1/<table>: runs each request in its own transaction as the caller's role, with the
// caller's claims visible to the row-level security policies.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { DatabaseError } from "pg";
import type { Context } from "./context.ts";
import { HttpError, MAX_JSON_DEPTH, bearer, jsonTooDeep, parseJsonBody, readBody, send } from "./http.ts";
import {
  RequestError,
  buildDelete,
  buildInsert,
  buildSelect,
  buildUpdate,
  parsePrefer,
  type Statement,
} from "./postgrest.ts";
import { tableDef } from "./schema.ts";
import { TokenError, type Caller } from "./tokens.ts";

const pgrstError = (
  status: number,
  code: string,
  message: string,
  details: string | null = null,
  hint: string | null = null,
) => new HttpError(status, { code, details, hint, message });

export async function callerOf(ctx: Context, req: IncomingMessage): Promise<Caller> {
  const token = bearer(req) ?? (req.headers.apikey as string | undefined) ?? "";
  try {
    return await ctx.tokens.verify(token);
  } catch (e) {
    const expired = e instanceof TokenError && e.expired;
    throw new HttpError(
      401,
      {
        code: expired ? "PGRST303" : "PGRST301",
        details: null,
        hint: null,
        message: expired ? "JWT expired" : "JWT could not be verified",
      },
      {
        "www-authenticate": `Bearer error="invalid_token", error_description="${expired ? "JWT expired" : "invalid JWT"}"`,
      },
    );
  }
}

/** Runs one statement as the caller; row-level security sees the caller's claims. */
export async function runAs<T>(
  ctx: Context,
  caller: Caller,
  readOnly: boolean,
  work: (q: (sql: string, params: unknown[]) => Promise<{ rows: T[] }>) => Promise<T[]>,
): Promise<T[]> {
  const client = await ctx.db.api.connect();
  try {
    await client.query(readOnly ? "begin read only" : "begin");
    const claims = caller.role === "authenticated" ? caller.claims : { role: "anon" };
    await client.query("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)", [
      caller.role,
      JSON.stringify(claims),
    ]);
    const rows = await work(async (sql, params) => ({ rows: (await client.query(sql, params)).rows as T[] }));
    await client.query("commit");
    return rows;
  } catch (e) {
    await client.query("rollback").catch(() => {});
    throw e;
  } finally {
    client.release();
  }
}

/** The body of a write. An insert goes to PostgreSQL unparsed, so its depth is checked here. */
async function bodyOf(ctx: Context, req: IncomingMessage): Promise<string> {
  const text = await readBody(req, ctx.settings.maxBodyBytes);
  if (jsonTooDeep(text))
    throw pgrstError(400, "PGRST102", `the request body nests deeper than ${MAX_JSON_DEPTH} levels`);
  return text;
}

/**
 * A database error as the answer. Errors about the request itself keep PostgreSQL's words; for
 * the rest (limits, resources, faults) those words describe the server, so only a plain message
 * goes out and the original is logged.
 */
function databaseError(ctx: Context, e: DatabaseError, caller: Caller): HttpError {
  const code = e.code ?? "";
  const told = (status: number) => pgrstError(status, code, e.message, e.detail ?? null, e.hint ?? null);
  if (code === "42501") return told(caller.role === "anon" ? 401 : 403);
  if (code === "23505" || code === "23503") return told(409);
  if (code === "40001") return told(503);
  if (/^(22|23|42|21)/.test(code)) return told(400);
  ctx.log(`database error ${code}: ${e.message}${e.hint ? ` (${e.hint})` : ""}`);
  if (code.startsWith("54")) return pgrstError(400, code, "the request is too large or too complex to run");
  if (/^(40|53|57|08)/.test(code)) return pgrstError(503, code, "the database is busy; try again");
  return pgrstError(500, code, "internal error");
}

/** A failure to reach PostgreSQL at all, or a connection it ended under a request. */
function unreachable(e: unknown): boolean {
  const { code, message } = (e ?? {}) as { code?: unknown; message?: unknown };
  return (
    (typeof code === "string" && ["ECONNREFUSED", "ECONNRESET", "EPIPE", "ETIMEDOUT"].includes(code)) ||
    (typeof message === "string" && message.startsWith("Connection terminated"))
  );
}

export async function handleRest(
  ctx: Context,
  req: IncomingMessage,
  res: ServerResponse,
  table: string,
  query: URLSearchParams,
): Promise<void> {
  const method = req.method ?? "GET";
  const def = tableDef(table);
  if (!def) throw pgrstError(404, "PGRST205", `Could not find the table 'public.${table}' in the schema cache`);
  const profile = (
    method === "GET" || method === "HEAD" ? req.headers["accept-profile"] : req.headers["content-profile"]
  ) as string | undefined;
  if (profile && profile !== "public")
    throw pgrstError(406, "PGRST106", "The schema must be one of the following: public");
  const caller = await callerOf(ctx, req);
  const prefer = parsePrefer(req.headers.prefer as string | undefined);
  const single = (req.headers.accept ?? "").includes("application/vnd.pgrst.object+json");

  let stmt: Statement | null;
  try {
    if (method === "GET" || method === "HEAD") stmt = buildSelect(def, table, query, ctx.settings.maxRows);
    else if (method === "POST") {
      const text = await bodyOf(ctx, req);
      stmt = buildInsert(def, table, query, prefer, text, () => parseJsonBody(text));
    } else if (method === "PATCH") {
      stmt = buildUpdate(def, table, query, prefer, parseJsonBody(await bodyOf(ctx, req)));
    } else if (method === "DELETE") stmt = buildDelete(def, table, query, prefer);
    else throw pgrstError(405, "PGRST117", `Unsupported HTTP method: ${method}`);
  } catch (e) {
    if (e instanceof RequestError) throw pgrstError(e.status, e.code, e.message, e.details);
    throw e;
  }

  let result: { n: number; body: string } = { n: 0, body: "[]" };
  if (stmt) {
    const s = stmt;
    try {
      const rows = await runAs<{ n: number; body: string }>(
        ctx,
        caller,
        s.readOnly,
        async (q) => (await q(s.sql, s.params)).rows,
      );
      if (s.returnsRows && rows[0]) result = rows[0];
    } catch (e) {
      const pe = e as DatabaseError;
      if (typeof pe.code === "string" && /^[0-9A-Z]{5}$/.test(pe.code)) throw databaseError(ctx, pe, caller);
      if (unreachable(e)) {
        ctx.log(`database unreachable: ${(e as Error).message}`);
        throw pgrstError(503, "PGRST000", "the database is unavailable; try again");
      }
      throw e;
    }
  }

  const returns = method === "GET" || method === "HEAD" || prefer.returnRepresentation;
  const headers: Record<string, string> = {};
  if (returns) headers["content-range"] = `${result.n ? `0-${result.n - 1}` : "*"}/*`;
  let body = result.body;
  if (single && returns) {
    if (result.n !== 1) {
      throw pgrstError(
        406,
        "PGRST116",
        "JSON object requested, multiple (or no) rows returned",
        `The result contains ${result.n} rows`,
      );
    }
    body = body.slice(body.indexOf("{"), body.lastIndexOf("}") + 1);
    headers["content-type"] = "application/vnd.pgrst.object+json; charset=utf-8";
  }
  const status = method === "POST" ? 201 : returns ? 200 : 204;
  if (!returns || method === "HEAD") return send(res, status, null, headers);
  send(res, status, body, headers);
}
