export { translate, translateParts, type MessageValues, type Translate } from "./catalogue";
export { followDocumentLanguage } from "./documentLanguage";
export { formatDay, formatNumber, localeOf, pluralCategory } from "./format";
export { DEFAULT_LANG, LANGS, type Lang } from "./langs";
export type { MessageKey } from "./messages";
export { resolveLang } from "./resolveLang";
export { getLang, initLang, setLang, subscribeLang } from "./store";
export { useT, type Texts, type TranslateParts } from "./useT";
