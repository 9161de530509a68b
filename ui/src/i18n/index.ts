export { translate, type MessageValues, type Translate } from "./catalogue";
export { LANGS, type Lang } from "./langs";
export type { MessageKey } from "./messages";
export { resolveLang } from "./resolveLang";
export { getLang, initLang, setLang, subscribeLang } from "./store";
export { useT } from "./useT";
