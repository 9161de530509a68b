// An optional OpenAI-compatible chat endpoint. Its answer must be strict JSON in the task's
// shape; anything else counts as a failure and the caller falls back to the built-in answer.
import { LANGUAGE_NAMES } from "./phrases/index.ts";
import type { AssistAnswer, AssistRequest } from "./types.ts";

export interface ModelConfig {
  baseUrl: string;
  apiKey: string | null;
  model: string;
  timeoutMs: number;
}

const str = { type: "string" } as const;
const SCHEMAS: Record<AssistRequest["task"], Record<string, unknown>> = {
  reconnect: { type: "object", properties: { text: str }, required: ["text"], additionalProperties: false },
  summary: { type: "object", properties: { text: str }, required: ["text"], additionalProperties: false },
  classify: {
    type: "object",
    properties: { industry: str, tags: { type: "array", items: str } },
    required: ["industry", "tags"],
    additionalProperties: false,
  },
  weekly: {
    type: "object",
    properties: {
      picks: {
        type: "array",
        items: {
          type: "object",
          properties: { name: str, reason: str, opener: str },
          required: ["name", "reason", "opener"],
          additionalProperties: false,
        },
      },
    },
    required: ["picks"],
    additionalProperties: false,
  },
};

const INSTRUCTIONS: Record<AssistRequest["task"], string> = {
  reconnect:
    "为用户写一段发给这位联系人的问候语，自然、真诚，结合多久没联系、对方的喜好和临近的生日。字段 text 为问候语。",
  summary: "用两三句话概括用户与这位联系人的关系：强度、上次联系、备注和喜好，并给出一条维护建议。字段 text 为概括。",
  classify: "根据姓名、公司和职位推断联系人所在行业（简短的行业名）和 2 到 4 个资源标签。字段 industry 和 tags。",
  weekly:
    "从联系人中挑出本周最值得主动联系的 3 个人，综合关系强度、多久没联系、两周内的生日。每人给出 name（与输入完全一致）、reason（理由）和 opener（一句开场白）。",
};

function valid(task: AssistRequest["task"], v: unknown): v is AssistAnswer {
  if (!v || typeof v !== "object") return false;
  const o = v as Record<string, unknown>;
  if (task === "reconnect" || task === "summary") return typeof o.text === "string" && o.text.trim() !== "";
  if (task === "classify")
    return typeof o.industry === "string" && Array.isArray(o.tags) && o.tags.every((t) => typeof t === "string");
  return (
    Array.isArray(o.picks) &&
    o.picks.every(
      (p) =>
        p &&
        typeof p === "object" &&
        ["name", "reason", "opener"].every((k) => typeof (p as Record<string, unknown>)[k] === "string"),
    )
  );
}

export async function askModel(
  config: ModelConfig,
  request: AssistRequest,
  fetcher: typeof fetch = fetch,
): Promise<AssistAnswer> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), config.timeoutMs);
  try {
    const res = await fetcher(`${config.baseUrl.replace(/\/+$/, "")}/chat/completions`, {
      method: "POST",
      signal: controller.signal,
      headers: {
        "content-type": "application/json",
        ...(config.apiKey ? { authorization: `Bearer ${config.apiKey}` } : {}),
      },
      body: JSON.stringify({
        model: config.model,
        temperature: 0.7,
        response_format: {
          type: "json_schema",
          json_schema: { name: `kithra_${request.task}`, strict: true, schema: SCHEMAS[request.task] },
        },
        messages: [
          {
            role: "system",
            content: `你是 Kithra 的人脉助手。只用${LANGUAGE_NAMES[request.lang]}回答，只输出符合要求的 JSON。${INSTRUCTIONS[request.task]}`,
          },
          { role: "user", content: JSON.stringify(request) },
        ],
      }),
    });
    if (!res.ok) throw new Error(`model answered HTTP ${res.status}`);
    const data = (await res.json()) as { choices?: { message?: { content?: unknown } }[] };
    const content = data.choices?.[0]?.message?.content;
    if (typeof content !== "string") throw new Error("model answer has no content");
    const answer: unknown = JSON.parse(content);
    if (!valid(request.task, answer)) throw new Error("model answer does not have the task shape");
    return answer;
  } finally {
    clearTimeout(timer);
  }
}
