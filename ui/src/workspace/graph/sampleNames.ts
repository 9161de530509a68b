// Made-up names for the illustrative friends of friends, as each language's readers would name
// people: one list per degree from 2, as long as that degree has places for names.
import type { Lang } from "../../i18n";

type Names = readonly (readonly string[])[];

const CHINESE: Names = [
  ["林夏", "周然", "陈屿", "许诺", "沈星", "顾言", "苏晴", "江远"],
  ["何川", "宋雨", "陆遥", "叶舟", "孟欣", "杜衡", "程朗", "白露"],
  ["方旭", "秦悦", "唐枫", "韩梅", "曹安", "邓宁"],
  ["范晨", "郭静", "罗岚", "袁野", "谢琳", "潘越"],
  ["傅云", "钟意", "姚瑶", "魏然"],
];

export const SAMPLE_NAMES: Readonly<Record<Lang, Names>> = {
  zh: CHINESE,
  "zh-TW": [
    ["林夏", "周然", "陳嶼", "許諾", "沈星", "顧言", "蘇晴", "江遠"],
    ["何川", "宋雨", "陸遙", "葉舟", "孟欣", "杜衡", "程朗", "白露"],
    ["方旭", "秦悅", "唐楓", "韓梅", "曹安", "鄧寧"],
    ["范晨", "郭靜", "羅嵐", "袁野", "謝琳", "潘越"],
    ["傅雲", "鍾意", "姚瑤", "魏然"],
  ],
  en: [
    ["Ava", "Liam", "Maya", "Noah", "Ella", "Owen", "Ruby", "Jack"],
    ["Iris", "Leo", "Nora", "Eli", "Zoe", "Finn", "Lucy", "Sam"],
    ["Cora", "Max", "Ivy", "Theo", "June", "Ben"],
    ["Mia", "Cal", "Rose", "Hugo", "Tess", "Alex"],
    ["Dana", "Kai", "Lena", "Ray"],
  ],
  ja: [
    ["陽菜", "蓮", "結衣", "湊", "美咲", "悠真", "葵", "大翔"],
    ["凛", "蒼", "紬", "樹", "芽依", "陸", "楓", "颯"],
    ["花", "新", "杏", "律", "澪", "翼"],
    ["咲", "廉", "菫", "誠", "遥", "航"],
    ["光", "希", "茜", "涼"],
  ],
  ko: [
    ["서연", "민준", "지우", "도윤", "하은", "시우", "수아", "예준"],
    ["지민", "주원", "서윤", "하준", "채원", "지호", "유나", "건우"],
    ["민서", "현우", "예린", "준서", "다은", "우진"],
    ["소율", "태윤", "나연", "승현", "가은", "재민"],
    ["하린", "도현", "아린", "은우"],
  ],
  es: [
    ["Lucía", "Mateo", "Sofía", "Hugo", "Martina", "Leo", "Valeria", "Pablo"],
    ["Elena", "Álvaro", "Carmen", "Diego", "Julia", "Marcos", "Noa", "Iván"],
    ["Paula", "Adrián", "Irene", "Raúl", "Sara", "Óscar"],
    ["Alba", "Jorge", "Inés", "Rubén", "Lola", "Dani"],
    ["Vega", "Íker", "Nerea", "Luis"],
  ],
  fr: [
    ["Léa", "Hugo", "Chloé", "Louis", "Manon", "Jules", "Camille", "Théo"],
    ["Inès", "Lucas", "Zoé", "Arthur", "Jade", "Nathan", "Lina", "Tom"],
    ["Emma", "Gabin", "Alice", "Noé", "Rose", "Paul"],
    ["Clara", "Axel", "Lou", "Sacha", "Anaïs", "Rémi"],
    ["Mila", "Jean", "Elsa", "Yanis"],
  ],
  de: [
    ["Lena", "Jonas", "Mia", "Paul", "Lea", "Felix", "Hannah", "Lukas"],
    ["Emma", "Noah", "Sophie", "Ben", "Marie", "Elias", "Lina", "Finn"],
    ["Anna", "Leon", "Clara", "Moritz", "Greta", "Jan"],
    ["Ida", "Karl", "Frieda", "Emil", "Jule", "Tim"],
    ["Lotte", "Till", "Nele", "Max"],
  ],
  pt: [
    ["Ana", "João", "Beatriz", "Miguel", "Inês", "Tiago", "Marta", "Rafael"],
    ["Sofia", "Pedro", "Carolina", "Gabriel", "Laura", "Diogo", "Rita", "Lucas"],
    ["Clara", "Tomás", "Luísa", "André", "Helena", "Rui"],
    ["Alice", "Bruno", "Júlia", "Caio", "Joana", "Vítor"],
    ["Lara", "Davi", "Maria", "Hugo"],
  ],
  ru: [
    ["Анна", "Иван", "Мария", "Максим", "Ольга", "Артём", "Ксения", "Павел"],
    ["Елена", "Дмитрий", "Алиса", "Никита", "Дарья", "Егор", "Вера", "Олег"],
    ["Полина", "Кирилл", "Софья", "Роман", "Нина", "Глеб"],
    ["Юлия", "Денис", "Ева", "Антон", "Лиза", "Илья"],
    ["Вика", "Лев", "Зоя", "Марк"],
  ],
};
