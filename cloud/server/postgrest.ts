// Turns the table requests that the official client makes into one parameterised SQL statement.
// Pure: no I/O, so it is tested on its own. Names come only from the schema (schema.ts).
import { ident, type TableDef } from "./schema.ts";

export class RequestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: string | null = null,
  ) {
    super(message);
  }
}

export interface Statement {
  sql: string;
  params: unknown[];
  /** The statement yields one row {n, body}: the row count and the rows as JSON text. */
  returnsRows: boolean;
  readOnly: boolean;
}

export interface Prefer {
  returnRepresentation: boolean;
  resolution: "merge-duplicates" | "ignore-duplicates" | null;
}

const RESERVED = new Set(["select", "order", "limit", "offset", "columns", "on_conflict"]);
const COMPARISONS: Record<string, string> = { eq: "=", neq: "<>", gt: ">", gte: ">=", lt: "<", lte: "<=" };

export function parsePrefer(header: string | undefined): Prefer {
  const parts = (header ?? "").split(",").map((s) => s.trim().toLowerCase());
  return {
    returnRepresentation: parts.includes("return=representation"),
    resolution: parts.includes("resolution=merge-duplicates")
      ? "merge-duplicates"
      : parts.includes("resolution=ignore-duplicates")
        ? "ignore-duplicates"
        : null,
  };
}

function column(def: TableDef, table: string, name: string): string {
  if (!Object.hasOwn(def.columns, name)) {
    throw new RequestError(400, "42703", `column ${table}.${name} does not exist`);
  }
  return name;
}

/** Splits "a,b" or "\"a\",\"b\"" into names, honouring double quotes. */
export function splitList(text: string): string[] {
  const out: string[] = [];
  let cur = "",
    quoted = false,
    wasQuoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === "\\" && i + 1 < text.length) cur += text[++i];
      else if (ch === '"') quoted = false;
      else cur += ch;
    } else if (ch === '"') {
      quoted = true;
      wasQuoted = true;
    } else if (ch === ",") {
      out.push(wasQuoted ? cur : cur.trim());
      cur = "";
      wasQuoted = false;
    } else cur += ch;
  }
  if (quoted) throw new RequestError(400, "PGRST100", `unclosed quote in "${text}"`);
  out.push(wasQuoted ? cur : cur.trim());
  return out;
}

function selectColumns(def: TableDef, table: string, select: string | null): string[] {
  if (select === null || select.trim() === "" || select.trim() === "*") return Object.keys(def.columns);
  const names = splitList(select);
  if (names.some((n) => n === "*")) return Object.keys(def.columns);
  for (const n of names) {
    if (!/^[a-z_][a-z0-9_]*$/.test(n)) throw new RequestError(400, "PGRST100", `"${n}" is not a supported select item`);
    column(def, table, n);
  }
  return [...new Set(names)];
}

function where(def: TableDef, table: string, query: URLSearchParams, params: unknown[]): string {
  const parts: string[] = [];
  for (const [key, raw] of query) {
    if (RESERVED.has(key)) continue;
    const col = `_t.${ident(column(def, table, key))}`;
    let value = raw,
      negate = false;
    if (value.startsWith("not.")) {
      negate = true;
      value = value.slice(4);
    }
    const dot = value.indexOf(".");
    if (dot < 0) throw new RequestError(400, "PGRST100", `"${raw}" is not a filter of the form operator.value`);
    const op = value.slice(0, dot),
      operand = value.slice(dot + 1);
    let cond: string;
    if (op in COMPARISONS) {
      params.push(operand);
      cond = `${col} ${COMPARISONS[op]} $${params.length}`;
    } else if (op === "is") {
      const v = operand.toLowerCase();
      if (!["null", "true", "false", "unknown"].includes(v))
        throw new RequestError(400, "PGRST100", `"${operand}" is not null, true, false or unknown`);
      cond = `${col} is ${v}`;
    } else if (op === "in") {
      if (!operand.startsWith("(") || !operand.endsWith(")"))
        throw new RequestError(400, "PGRST100", `"${operand}" is not a list in parentheses`);
      const inner = operand.slice(1, -1);
      params.push(inner === "" ? [] : splitList(inner));
      cond = `${col} = any($${params.length})`;
    } else {
      throw new RequestError(400, "PGRST100", `"${op}" is not a supported operator`);
    }
    parts.push(negate ? `not (${cond})` : cond);
  }
  return parts.length ? ` where ${parts.join(" and ")}` : "";
}

function orderBy(def: TableDef, table: string, order: string | null): string {
  if (!order) return "";
  const items = order.split(",").map((item) => {
    const [name, ...mods] = item.trim().split(".");
    let sql = `_t.${ident(column(def, table, name))}`;
    for (const m of mods) {
      if (m === "asc" || m === "desc") sql += ` ${m}`;
      else if (m === "nullsfirst") sql += " nulls first";
      else if (m === "nullslast") sql += " nulls last";
      else throw new RequestError(400, "PGRST100", `"${item}" is not a supported order`);
    }
    return sql;
  });
  return ` order by ${items.join(", ")}`;
}

function nonNegative(v: string | null, what: string): number | null {
  if (v === null) return null;
  if (!/^\d+$/.test(v)) throw new RequestError(400, "PGRST100", `${what} must be a whole number`);
  return Number(v);
}

const aggregate = (rows: string, from: string) =>
  `select count(*)::int as n, coalesce(json_agg(${rows}), '[]')::text as body from ${from}`;

/** A read's rows, at most `maxRows` of them (0: no cap) whatever `limit=` asks. */
export function buildSelect(def: TableDef, table: string, query: URLSearchParams, maxRows = 0): Statement {
  const params: unknown[] = [];
  const cols = selectColumns(def, table, query.get("select"))
    .map((c) => `_t.${ident(c)}`)
    .join(", ");
  const asked = nonNegative(query.get("limit"), "limit");
  const limit = maxRows > 0 ? Math.min(asked ?? maxRows, maxRows) : asked;
  const offset = nonNegative(query.get("offset"), "offset");
  let inner = `select ${cols} from public.${ident(table)} as _t${where(def, table, query, params)}${orderBy(def, table, query.get("order"))}`;
  if (limit !== null) inner += ` limit ${limit}`;
  if (offset !== null) inner += ` offset ${offset}`;
  return { sql: aggregate("_r", `(${inner}) as _r`), params, returnsRows: true, readOnly: true };
}

/** The columns named by `columns=` or, without it, the keys of the body's object(s). */
function insertColumns(def: TableDef, table: string, query: URLSearchParams, body: unknown): string[] {
  const listed = query.get("columns");
  let names: string[];
  if (listed !== null) names = splitList(listed);
  else {
    const rows: unknown[] = Array.isArray(body) ? body : [body];
    names = [...new Set(rows.flatMap((r) => (r && typeof r === "object" && !Array.isArray(r) ? Object.keys(r) : [])))];
  }
  for (const n of names) {
    if (!Object.hasOwn(def.columns, n)) {
      throw new RequestError(400, "PGRST204", `Could not find the '${n}' column of '${table}' in the schema cache`);
    }
  }
  return names;
}

function returning(def: TableDef, table: string, query: URLSearchParams, prefer: Prefer): string {
  if (!prefer.returnRepresentation) return "";
  return ` returning ${selectColumns(def, table, query.get("select"))
    .map((c) => `_t.${ident(c)}`)
    .join(", ")}`;
}

function finish(sql: string, params: unknown[], prefer: Prefer): Statement {
  if (!prefer.returnRepresentation) return { sql, params, returnsRows: false, readOnly: false };
  return { sql: `with _w as (${sql}) ${aggregate("_w", "_w")}`, params, returnsRows: true, readOnly: false };
}

/**
 * Insert or upsert. `bodyText` is passed to PostgreSQL unparsed (it checks the JSON); `body`
 * is only needed when the request names no columns.
 */
export function buildInsert(
  def: TableDef,
  table: string,
  query: URLSearchParams,
  prefer: Prefer,
  bodyText: string,
  body: () => unknown,
): Statement {
  const cols = insertColumns(def, table, query, query.get("columns") === null ? body() : null);
  const params: unknown[] = [bodyText];
  const isArray = bodyText.trimStart().startsWith("[");
  const source = isArray ? "$1::jsonb" : "jsonb_build_array($1::jsonb)";
  const t = `public.${ident(table)}`;
  if (cols.length === 0) {
    throw new RequestError(400, "PGRST204", "the request names no columns to insert");
  }
  const list = cols.map(ident).join(", ");
  let sql = `insert into ${t} as _t (${list}) select ${list} from jsonb_populate_recordset(null::${t}, ${source})`;
  const onConflict = query.get("on_conflict");
  if (prefer.resolution || onConflict !== null) {
    const keys = onConflict !== null ? splitList(onConflict).map((k) => column(def, table, k)) : def.primaryKey;
    const updates = cols.filter((c) => !keys.includes(c));
    sql += ` on conflict (${keys.map(ident).join(", ")})`;
    if (prefer.resolution === "merge-duplicates" && updates.length) {
      sql += ` do update set ${updates.map((c) => `${ident(c)} = excluded.${ident(c)}`).join(", ")}`;
    } else if (prefer.resolution === null && onConflict !== null) {
      // on_conflict without a resolution: a plain insert that reports the conflict.
      sql = sql.slice(0, sql.lastIndexOf(" on conflict"));
    } else {
      sql += " do nothing";
    }
  }
  sql += returning(def, table, query, prefer);
  return finish(sql, params, prefer);
}

export function buildUpdate(
  def: TableDef,
  table: string,
  query: URLSearchParams,
  prefer: Prefer,
  body: unknown,
): Statement | null {
  if (!body || typeof body !== "object" || Array.isArray(body)) {
    throw new RequestError(400, "PGRST102", "an update takes one JSON object");
  }
  const cols = insertColumns(def, table, new URLSearchParams(), body);
  if (cols.length === 0) return null;
  const params: unknown[] = [JSON.stringify(body)];
  const t = `public.${ident(table)}`;
  const sets = cols.map((c) => `${ident(c)} = _p.${ident(c)}`).join(", ");
  const sql =
    `update ${t} as _t set ${sets} from jsonb_populate_record(null::${t}, $1::jsonb) as _p` +
    where(def, table, query, params) +
    returning(def, table, query, prefer);
  return finish(sql, params, prefer);
}

export function buildDelete(def: TableDef, table: string, query: URLSearchParams, prefer: Prefer): Statement {
  const params: unknown[] = [];
  const sql =
    `delete from public.${ident(table)} as _t` +
    where(def, table, query, params) +
    returning(def, table, query, prefer);
  return finish(sql, params, prefer);
}
