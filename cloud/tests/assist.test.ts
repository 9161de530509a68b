// The assistant function: its answers offline, through the official client, and its limits.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { FunctionsHttpError } from "@supabase/supabase-js";
import { client, cloud, newUser, signedIn } from "./helpers.ts";
import { handleAssist, type AssistDeps } from "../functions/ai-assist/assist.ts";
import { classify, daysUntilBirthday, greeting, summary, weekly } from "../functions/ai-assist/builtin.ts";

const CJK = /[\u4e00-\u9fff]/;
const TODAY = "2026-03-10";
const ago = (days: number) => new Date(Date.parse(`${TODAY}T12:00:00.000Z`) - days * 86_400_000).toISOString();
const contact = {
  name: "陈晨",
  role: "产品总监",
  company: "星云科技",
  industry: null,
  city: "上海",
  notes: "去年在峰会认识",
  preferences: "手冲咖啡、徒步",
  resource_tags: null,
  strength: 82,
  last_contact_at: ago(120),
  birthday: "1990-03-15",
};

describe("through the official client", () => {
  it.each([
    ["reconnect", { contact }, (d: Record<string, unknown>) => typeof d.text === "string" && CJK.test(d.text)],
    ["summary", { contact }, (d: Record<string, unknown>) => typeof d.text === "string" && d.text.includes("陈晨")],
    [
      "classify",
      { name: "陈晨", company: "招商银行", role: "客户经理" },
      (d: Record<string, unknown>) => d.industry === "金融" && Array.isArray(d.tags) && (d.tags as string[]).length > 0,
    ],
    [
      "weekly",
      { contacts: [contact, { ...contact, name: "赵一", strength: 40, last_contact_at: ago(3), birthday: null }] },
      (d: Record<string, unknown>) =>
        Array.isArray(d.picks) && (d.picks as Record<string, string>[]).every((p) => p.name && p.reason && p.opener),
    ],
  ])("answers the %s task", async (task, extra, check) => {
    const { client: c } = await newUser();
    const { data, error } = await c.functions.invoke("ai-assist", { body: { task, clientDate: TODAY, ...extra } });
    expect(error).toBeNull();
    expect(check(data)).toBe(true);
  });

  it("answers 401 without a session", async () => {
    const { data, error } = await client().functions.invoke("ai-assist", {
      body: { task: "summary", clientDate: TODAY, contact },
    });
    expect(data).toBeNull();
    expect(error).toBeInstanceOf(FunctionsHttpError);
    expect((error as FunctionsHttpError).context.status).toBe(401);
  });

  it("answers 429 once the daily quota is spent", async () => {
    const { email } = await newUser();
    const c = await signedIn(email, cloud.strictUrl);
    const statuses: number[] = [];
    for (let i = 0; i <= cloud.quota; i++) {
      const { error } = await c.functions.invoke("ai-assist", {
        body: { task: "classify", clientDate: TODAY, name: "某人" },
      });
      statuses.push(error ? (error as FunctionsHttpError).context.status : 200);
    }
    expect(statuses).toEqual([...Array(cloud.quota).fill(200), 429]);
  });
});

describe("built-in answers", () => {
  it("are the same for the same input", () => {
    expect(greeting(contact, TODAY)).toEqual(greeting({ ...contact }, TODAY));
    expect(summary(contact, TODAY)).toEqual(summary({ ...contact }, TODAY));
  });

  it.each([
    [ago(2), "前几天"],
    [ago(20), "最近怎么样"],
    [ago(60), "好久没联系"],
    [ago(200), "好久不见"],
    [null, "一直想找机会"],
  ])("greet by the time since the last contact (%s)", (last, phrase) => {
    expect(greeting({ ...contact, birthday: null, last_contact_at: last }, TODAY).text).toContain(phrase);
  });

  it.each([
    ["1990-03-10", "今天是你的生日"],
    ["1990-03-20", "生日快到了"],
    ["1990-04-20", null],
  ])("mention a birthday within two weeks (%s)", (birthday, phrase) => {
    const text = greeting({ ...contact, birthday }, TODAY).text;
    if (phrase) expect(text).toContain(phrase);
    else expect(text).not.toContain("生日");
    expect(text).toContain("手冲咖啡");
  });

  it.each([
    ["2026-03-10", 0],
    ["2000-03-11", 1],
    ["1988-03-09", 364],
    ["03-24", 14],
    ["bad", null],
  ])("count the days to the birthday %s", (birthday, days) => {
    expect(daysUntilBirthday(birthday, TODAY)).toBe(days);
  });

  it("summarise strength, last contact, likes and notes", () => {
    const text = summary(contact, TODAY).text;
    for (const part of ["82", "120 天前", "手冲咖啡", "峰会", "5 天后是 TA 的生日"]) expect(text).toContain(part);
  });

  it.each([
    ["招商银行", "客户经理", "金融", ["管理层", "投融资"]],
    ["星云科技", "高级工程师", "互联网", ["技术专家"]],
    ["北京大学", "教授", "教育", []],
    ["", "CTO", "", ["技术专家"]],
    ["", "", "", []],
  ])("classify %s / %s", (company, role, industry, someTags) => {
    const r = classify("某人", company, role);
    expect(r.industry).toBe(industry);
    for (const t of someTags) expect(r.tags).toContain(t);
    if (!company && !role) expect(r.tags).toEqual([]);
  });

  it("pick three: strong and long quiet first, a coming birthday counts, nameless never", () => {
    const people = [
      { name: "近期联系", strength: 90, last_contact_at: ago(1), birthday: null },
      { name: "久未联系", strength: 85, last_contact_at: ago(150), birthday: null },
      { name: "弱关系", strength: 10, last_contact_at: ago(10), birthday: null },
      { name: "生日将至", strength: 40, last_contact_at: ago(20), birthday: "1995-03-14" },
      { name: "", strength: 100, last_contact_at: ago(300), birthday: null },
    ];
    const { picks } = weekly(people, TODAY);
    expect(picks.map((p) => p.name)).toEqual(["久未联系", "生日将至", "近期联系"]);
    expect(picks[0].reason).toContain("150 天");
    expect(picks[1].reason).toContain("4 天后生日");
    expect(picks[1].opener).toContain("生日快乐");
    expect(weekly(people.slice(0, 2), TODAY).picks).toHaveLength(2);
  });
});

describe("with a model endpoint", () => {
  let server: Server;
  let answer: (body: Record<string, unknown>) => { status: number; json: unknown };
  let seen: Record<string, unknown>[] = [];
  let auth: (string | undefined)[] = [];
  let base = "";

  beforeAll(async () => {
    server = createServer((req, res) => {
      let text = "";
      req.on("data", (c) => (text += c));
      req.on("end", () => {
        const body = JSON.parse(text) as Record<string, unknown>;
        seen.push(body);
        auth.push(req.headers.authorization);
        const { status, json } = answer(body);
        res.writeHead(status, { "content-type": "application/json" });
        res.end(JSON.stringify(json));
      });
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  const deps = (): AssistDeps => ({
    takeQuota: async () => true,
    model: { baseUrl: base, apiKey: "test-key", model: "tiny", timeoutMs: 5000 },
    today: () => TODAY,
  });
  const chat = (content: string) => ({ status: 200, json: { choices: [{ message: { content } }] } });

  it("uses a well-formed answer and asks for strict JSON", async () => {
    seen = [];
    auth = [];
    answer = () => chat(JSON.stringify({ text: "模型写的问候" }));
    const r = await handleAssist("u1", { task: "reconnect", clientDate: TODAY, contact }, deps());
    expect(r).toEqual({ status: 200, body: { text: "模型写的问候" } });
    expect(seen[0]).toMatchObject({
      model: "tiny",
      response_format: { type: "json_schema", json_schema: { strict: true } },
    });
    expect(auth[0]).toBe("Bearer test-key");
  });

  it.each([
    ["an error status", () => ({ status: 500, json: { error: "down" } })],
    ["text that is not JSON", () => chat("你好")],
    ["JSON of the wrong shape", () => chat(JSON.stringify({ industry: 42 }))],
  ])("falls back to the built-in answer on %s", async (_what, reply) => {
    answer = reply;
    const r = await handleAssist(
      "u1",
      { task: "classify", clientDate: TODAY, name: "某人", company: "招商银行" },
      deps(),
    );
    expect(r.status).toBe(200);
    expect(r.body).toEqual({ ...classify("某人", "招商银行", undefined) });
  });

  it("refuses a malformed request before counting it", async () => {
    let counted = 0;
    const r = await handleAssist("u1", { task: "poem" }, { ...deps(), takeQuota: async () => (counted++, true) });
    expect(r.status).toBe(400);
    expect(counted).toBe(0);
  });
});
