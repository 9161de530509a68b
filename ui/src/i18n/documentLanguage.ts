// The page declares the language it speaks, so screen readers read it with the right voice and
// the browser picks the right glyphs and hyphenation; it follows every change of language.
import { translate } from "./catalogue";
import { localeOf } from "./format";
import { getLang, subscribeLang } from "./store";

function declare(doc: Document): void {
  const lang = getLang();
  doc.documentElement.lang = localeOf(lang);
  // index.html's waiting spinner is drawn before any script; name it in the reader's language.
  doc.querySelector("#root > .waiting [role='status']")?.setAttribute("aria-label", translate(lang, "common.loading"));
}

/** Declares the current language on the page now and after every change; returns the stop. */
export function followDocumentLanguage(doc: Document = document): () => void {
  declare(doc);
  return subscribeLang(() => declare(doc));
}
