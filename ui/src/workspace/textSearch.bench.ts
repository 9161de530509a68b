// The searches' own work over 10,000 contacts with Chinese names, companies and cities, apart
// from drawing: making the index once, then one keystroke in the people list and in the palette.
//   npx vitest bench --run src/workspace/textSearch.bench.ts
import { bench, describe } from "vitest";

import { newContactRecord, type Contact } from "../data/records";
import { strongestMatches } from "./contactOrder";
import { shownRows } from "./people/peopleRules";
import { prepareSearch } from "./textSearch";

const SURNAMES = [
  ..."王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤",
];
const GIVEN = [
  ..."伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彩春菊兰凤洁梅琳素云莲真环雪荣爱妹霞香月莺媛艳瑞凡佳嘉琼勤珍贞莉桂娣叶璧璐娅琦晶妍茜秋珊莎锦黛青倩婷姣婉娴瑾颖露瑶怡婵雁蓓纨仪荷丹蓉眉君琴蕊薇菁梦岚苑婕馨瑗琰韵融园艺咏卿聪澜纯毓悦昭冰爽琬茗羽希宁欣飘育滢馥筠柔竹霭凝晓欢霄枫芸菲寒伊亚宜可姬舒影荔枝思丽",
];
const COMPANIES = [
  "字节跳动",
  "腾讯",
  "阿里巴巴",
  "美团",
  "京东",
  "招商银行",
  "华为",
  "小米",
  "网易",
  "百度",
  "星云科技",
  "北京大学",
];
const CITIES = ["北京", "上海", "深圳", "广州", "杭州", "成都", "重庆", "武汉", "西安", "南京"];
const ROLES = ["产品经理", "工程师", "设计师", "销售总监", "投资人", "律师", "医生", "教授"];

function network(): Contact[] {
  return Array.from({ length: 10_000 }, (_, i) =>
    newContactRecord({
      id: `c${i}`,
      user_id: "u",
      name:
        SURNAMES[i % SURNAMES.length]! +
        GIVEN[(i * 7) % GIVEN.length]! +
        (i % 3 ? GIVEN[(i * 13) % GIVEN.length]! : ""),
      company: COMPANIES[i % COMPANIES.length]!,
      city: CITIES[(i * 3) % CITIES.length]!,
      role: ROLES[(i * 5) % ROLES.length]!,
      industry: `行业${i % 10}`,
      strength: (i * 37) % 100,
    }),
  );
}

// A name typed letter by letter in pinyin, by its first letters, in characters, then taken back.
const TYPING = ["l", "li", "lin", "linx", "linxi", "linxia", "linxiao", "lx", "林", "林晓", "zjtd", "jose", ""];

describe("10,000 contacts with Chinese names", () => {
  bench("making the index once, as after a load", () => prepareSearch(network()), { iterations: 5 });

  const contacts = network();
  prepareSearch(contacts);
  let at = 0;
  const next = () => TYPING[at++ % TYPING.length]!;
  bench("one keystroke in the people list", () => void shownRows(contacts, next()));
  bench("one keystroke in the palette and the graph's search", () => void strongestMatches(contacts, next(), 7));
});

// The window benchmark's network (bench/network.mjs): every name reads "联系人00001"…, so its
// first letters match everyone.
describe("10,000 contacts named as in the window benchmark", () => {
  const contacts = Array.from({ length: 10_000 }, (_, i) =>
    newContactRecord({
      id: `c${i}`,
      user_id: "u",
      name: `联系人${String(i).padStart(5, "0")}`,
      role: "经理",
      company: `公司${i % 300}`,
      industry: `行业${i % 10}`,
      city: `城市${i % 40}`,
      strength: (i * 37) % 100,
    }),
  );
  prepareSearch(contacts);
  const typing = ["联", "联系人001", "l", "lian", "lianxiren", "lxr", "lx", ""];
  let at = 0;
  const next = () => typing[at++ % typing.length]!;
  bench("one keystroke in the people list", () => void shownRows(contacts, next()));
  bench("one keystroke in the palette and the graph's search", () => void strongestMatches(contacts, next(), 7));
});
