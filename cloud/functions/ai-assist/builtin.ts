// The assistant's own answers, used when no model is configured or the model fails: written in
// the reader's language (Simplified Chinese unless the request names another) from the contact
// data alone, and the same for the same input.
import { BRANDS } from "./brands.ts";
import { phrase, type AssistLang } from "./phrases/index.ts";
import { termIn } from "./terms.ts";
import type { ClassifyAnswer, ContactView, Pick, TextAnswer, WeeklyAnswer } from "./types.ts";

const DAY_MS = 86_400_000;

const clean = (s: string | null | undefined) => (typeof s === "string" ? s.trim() : "");

function dayNumber(date: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(t) ? null : Math.floor(t / DAY_MS);
}

/** Whole days from the last contact to the client's date; -1 when there is none. */
export function daysSinceContact(lastContactAt: string | null | undefined, clientDate: string): number {
  const last = clean(lastContactAt);
  if (!last) return -1;
  const t = Date.parse(last);
  const today = dayNumber(clientDate);
  if (Number.isNaN(t) || today === null) return -1;
  return Math.max(0, today - Math.floor(t / DAY_MS));
}

/** Days until the next birthday (0 = today), or null without a usable birthday. */
export function daysUntilBirthday(birthday: string | null | undefined, clientDate: string): number | null {
  const m = /^(?:\d{4}-)?(\d{1,2})-(\d{1,2})$/.exec(clean(birthday));
  const today = dayNumber(clientDate);
  if (!m || today === null) return null;
  const month = Number(m[1]) - 1,
    day = Number(m[2]);
  if (month < 0 || month > 11 || day < 1 || day > 31) return null;
  const year = new Date(today * DAY_MS).getUTCFullYear();
  for (const y of [year, year + 1]) {
    const d = Math.floor(Date.UTC(y, month, day) / DAY_MS);
    if (d >= today) return d - today;
  }
  return null;
}

export function firstLike(preferences: string | null | undefined): string {
  return (
    clean(preferences)
      .split(/[，,、;；/\n]+/)
      .map((s) => s.trim())
      .find(Boolean) ?? ""
  );
}

function strengthOf(c: ContactView): number {
  const s = Number(c.strength);
  return Number.isFinite(s) ? Math.min(100, Math.max(0, s)) : 50;
}

function bond(strength: number, lang: AssistLang): string {
  if (strength >= 75) return phrase(lang, "bond.close");
  if (strength >= 50) return phrase(lang, "bond.steady");
  if (strength >= 25) return phrase(lang, "bond.fair");
  return phrase(lang, "bond.distant");
}

const clip = (s: string, n: number) => (s.length > n ? `${s.slice(0, n)}…` : s);

function work(c: ContactView, lang: AssistLang): string {
  const company = clean(c.company),
    role = clean(c.role);
  if (company && role) return phrase(lang, "work.both", { company, role });
  if (company) return phrase(lang, "work.company", { company });
  if (role) return phrase(lang, "work.role", { role });
  return "";
}

/** A text as it ends a sentence: its last full stop, else the language's. */
function endSentence(text: string, lang: AssistLang): string {
  return text.replace(/[。.]?$/, phrase(lang, "stop"));
}

// "¡me…" becomes "¡Me…": the first letter, past any opening mark.
const capital = (text: string) => text.replace(/\p{L}/u, (letter) => letter.toUpperCase());

export function summary(c: ContactView, clientDate: string, lang: AssistLang = "zh"): TextAnswer {
  const name = clean(c.name) || phrase(lang, "noName");
  const s = strengthOf(c);
  const days = daysSinceContact(c.last_contact_at, clientDate);
  const parts: string[] = [phrase(lang, "summary.intro", { name, bond: bond(s, lang), strength: s })];
  const w = work(c, lang);
  const city = clean(c.city);
  if (w) parts.push(phrase(lang, city ? "summary.workCity" : "summary.work", { work: w, city }));
  if (days < 0) parts.push(phrase(lang, "summary.never"));
  else if (days === 0) parts.push(phrase(lang, "summary.today"));
  else parts.push(phrase(lang, "summary.daysAgo", { days }, days));
  const like = clean(c.preferences);
  if (like) parts.push(phrase(lang, "summary.likes", { like: clip(like, 40) }));
  const notes = clean(c.notes);
  if (notes) parts.push(endSentence(phrase(lang, "summary.notes", { notes: clip(notes, 60) }), lang));
  const bday = daysUntilBirthday(c.birthday, clientDate);
  if (bday !== null && bday <= 14)
    parts.push(
      bday === 0 ? phrase(lang, "summary.birthdayToday") : phrase(lang, "summary.birthdayIn", { days: bday }, bday),
    );
  if (days < 0 || days >= 60) parts.push(phrase(lang, s >= 50 ? "summary.tend" : "summary.rekindle"));
  else if (days > 30) parts.push(phrase(lang, "summary.slowing"));
  else parts.push(phrase(lang, "summary.steady"));
  return { text: parts.join(phrase(lang, "sep")) };
}

/** The greeting's opening: who it is for and how long it has been. */
function opening(c: ContactView, days: number, lang: AssistLang): string {
  const name = clean(c.name);
  const hi = name ? phrase(lang, "greet.hi", { name }) : "";
  const period =
    days < 0
      ? "greet.never"
      : days <= 7
        ? "greet.week"
        : days <= 30
          ? "greet.month"
          : days <= 90
            ? "greet.quarter"
            : "greet.long";
  // A name stays as written; without one, the sentence starts with a capital where the language has them.
  return hi ? phrase(lang, period, { hi }) : capital(phrase(lang, period, { hi }));
}

export function greeting(c: ContactView, clientDate: string, lang: AssistLang = "zh"): TextAnswer {
  const days = daysSinceContact(c.last_contact_at, clientDate);
  const parts: string[] = [opening(c, days, lang)];
  const bday = daysUntilBirthday(c.birthday, clientDate);
  if (bday === 0) parts.push(phrase(lang, "greet.birthdayToday"));
  else if (bday !== null && bday <= 14) parts.push(phrase(lang, "greet.birthdaySoon"));
  const like = firstLike(c.preferences);
  if (like) parts.push(phrase(lang, "greet.like", { like }));
  else if (clean(c.company)) parts.push(phrase(lang, "greet.company", { company: clean(c.company) }));
  parts.push(phrase(lang, days > 30 || days < 0 ? "greet.meet" : "greet.later"));
  return { text: parts.join(phrase(lang, "sep")) };
}

interface IndustryRule {
  industry: string;
  keywords: string[];
  tags: string[];
}

/** Keyword table over company and role; the first matching industry wins. */
export const INDUSTRY_RULES: IndustryRule[] = [
  {
    industry: "金融",
    keywords: [
      "银行",
      "证券",
      "基金",
      "保险",
      "投资",
      "资本",
      "信托",
      "金融",
      "券商",
      "bank",
      "capital",
      "fund",
      "securities",
      "finance",
    ],
    tags: ["投融资", "金融资源"],
  },
  {
    industry: "互联网",
    keywords: [
      "互联网",
      "科技",
      "软件",
      "网络",
      "数据",
      "智能",
      "云",
      "电商",
      "平台",
      "tech",
      "software",
      "ai",
      "cloud",
      "data",
    ],
    tags: ["技术资源", "产品经验"],
  },
  {
    industry: "医疗健康",
    keywords: [
      "医院",
      "医疗",
      "医药",
      "药业",
      "生物",
      "健康",
      "诊所",
      "医生",
      "护士",
      "health",
      "pharma",
      "bio",
      "medical",
    ],
    tags: ["医疗资源"],
  },
  {
    industry: "教育",
    keywords: [
      "大学",
      "学院",
      "学校",
      "教育",
      "培训",
      "老师",
      "教师",
      "教授",
      "研究院",
      "university",
      "school",
      "education",
    ],
    tags: ["学术资源", "教育资源"],
  },
  { industry: "法律", keywords: ["律师", "律所", "法务", "法律", "法院", "law", "legal"], tags: ["法律咨询"] },
  { industry: "咨询", keywords: ["咨询", "顾问", "会计师", "审计", "consult", "advisory"], tags: ["行业洞察"] },
  {
    industry: "房地产",
    keywords: ["地产", "房产", "置业", "物业", "建筑", "real estate", "property"],
    tags: ["地产资源"],
  },
  {
    industry: "传媒",
    keywords: ["传媒", "媒体", "广告", "文化", "影视", "出版", "记者", "编辑", "media", "film", "news"],
    tags: ["媒体曝光", "内容合作"],
  },
  {
    industry: "制造业",
    keywords: ["制造", "工厂", "汽车", "机械", "电子", "化工", "材料", "manufactur", "factory", "auto"],
    tags: ["供应链"],
  },
  {
    industry: "消费零售",
    keywords: ["零售", "餐饮", "消费", "食品", "服装", "品牌", "超市", "酒店", "retail", "food", "brand"],
    tags: ["渠道资源"],
  },
  {
    industry: "能源",
    keywords: ["能源", "电力", "石油", "新能源", "光伏", "储能", "energy", "power", "solar"],
    tags: ["能源资源"],
  },
  {
    industry: "政府机构",
    keywords: ["政府", "局", "委员会", "街道", "部门", "机关", "government"],
    tags: ["政策资源"],
  },
];

const ROLE_TAGS: [string[], string][] = [
  [["创始人", "联合创始人", "ceo", "founder", "董事长", "总裁"], "创业者"],
  [["投资", "合伙人", "partner", "vc", "investor"], "投资人"],
  [["cto", "工程师", "开发", "架构", "技术", "engineer", "developer"], "技术专家"],
  [["产品", "product", "pm"], "产品"],
  [["市场", "营销", "品牌", "marketing", "growth"], "市场营销"],
  [["销售", "商务", "bd", "sales"], "商务拓展"],
  [["设计", "design", "ux", "ui"], "设计"],
  [["cfo", "财务", "会计", "finance"], "财务"],
  [["hr", "人力", "招聘", "recruit"], "人才招聘"],
  [["总监", "经理", "vp", "主管", "director", "manager", "head"], "管理层"],
];

function matches(haystack: string, keyword: string): boolean {
  if (/^[a-z ]+$/.test(keyword) && keyword.length <= 3)
    return new RegExp(`(^|[^a-z])${keyword}([^a-z]|$)`).test(haystack);
  return haystack.includes(keyword);
}

/** A well-known company's name in `company` names its industry: as a whole word, in Latin letters. */
function brandIndustry(company: string): string | undefined {
  for (const [industry, names] of Object.entries(BRANDS)) {
    if (names.some((n) => (/^[\x20-\x7e]+$/.test(n) ? wholeWord(company, n) : company.includes(n)))) return industry;
  }
  return undefined;
}

function wholeWord(haystack: string, word: string): boolean {
  const at = haystack.indexOf(word);
  if (at < 0) return false;
  const before = haystack[at - 1] ?? " ",
    after = haystack[at + word.length] ?? " ";
  return (!/[a-z0-9]/.test(before) && !/[a-z0-9]/.test(after)) || wholeWord(haystack.slice(at + 1), word);
}

export function classify(
  name: string,
  company: string | undefined,
  role: string | undefined,
  lang: AssistLang = "zh",
): ClassifyAnswer {
  const co = clean(company).toLowerCase(),
    ro = clean(role).toLowerCase();
  const both = `${co} ${ro}`;
  const known = brandIndustry(co);
  const rule =
    INDUSTRY_RULES.find((r) => r.industry === known) ??
    INDUSTRY_RULES.find((r) => r.keywords.some((k) => matches(co, k))) ??
    INDUSTRY_RULES.find((r) => r.keywords.some((k) => matches(both, k)));
  const tags: string[] = [];
  for (const [keys, tag] of ROLE_TAGS) if (keys.some((k) => matches(ro, k)) && !tags.includes(tag)) tags.push(tag);
  for (const t of rule?.tags ?? []) if (!tags.includes(t)) tags.push(t);
  void name;
  return { industry: rule ? termIn(lang, rule.industry) : "", tags: tags.slice(0, 4).map((t) => termIn(lang, t)) };
}

/** Never-contacted counts as long quiet; a birthday within two weeks adds weight. */
export function weekly(contacts: ContactView[], clientDate: string, lang: AssistLang = "zh"): WeeklyAnswer {
  const scored = contacts
    .map((c, i) => {
      const s = strengthOf(c);
      const days = daysSinceContact(c.last_contact_at, clientDate);
      const quiet = days < 0 ? 120 : Math.min(days, 180);
      const bday = daysUntilBirthday(c.birthday, clientDate);
      const soon = bday !== null && bday <= 14;
      return { c, i, s, days, bday, soon, score: s * 0.6 + (quiet / 180) * 40 + (soon ? 30 : 0) };
    })
    .filter((x) => clean(x.c.name))
    .sort((a, b) => b.score - a.score || a.i - b.i)
    .slice(0, 3);
  const picks: Pick[] = scored.map(({ c, s, days, bday, soon }) => {
    const why = [phrase(lang, "weekly.strength", { strength: s })];
    why.push(
      days < 0
        ? phrase(lang, "weekly.never")
        : days === 0
          ? phrase(lang, "weekly.today")
          : phrase(lang, "weekly.days", { days }, days),
    );
    if (soon)
      why.push(
        bday === 0 ? phrase(lang, "weekly.birthdayToday") : phrase(lang, "weekly.birthdayIn", { days: bday! }, bday!),
      );
    // The greeting's first sentence, and a line to go with it.
    const sentences = phrase(lang, "sep") ? /(?<=[!?.])\s+/ : /(?<=[！？。])/;
    const first = opening(c, days, lang).split(sentences)[0];
    const close = soon
      ? phrase(lang, bday === 0 ? "weekly.openBirthdayToday" : "weekly.openBirthdaySoon")
      : phrase(lang, "weekly.openChat");
    const reason = capital(why.join(phrase(lang, "listSep"))) + phrase(lang, "stop");
    return { name: clean(c.name), reason, opener: first + phrase(lang, "sep") + close };
  });
  return { picks };
}
