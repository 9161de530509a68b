// Errors the data layer raises for the user to read: each names its text in the catalogue, so the
// workspace shows it in the reader's language. The message stays the Simplified Chinese text, the
// default language's, for logs and for callers that read messages.
import { translate, type Translate } from "../i18n/catalogue";
import type { MessageKey } from "../i18n/messages";
import { errorMessage } from "./records";
import { TimeoutError } from "./withTimeout";

export class TextError extends Error {
  constructor(readonly key: MessageKey) {
    super(translate("zh", key));
    this.name = "TextError";
  }
}

/**
 * What the user reads for a failure: the catalogue's text for errors that name one (a time limit
 * passed, a wrong passphrase…), else the error's own message, which comes from outside (a server,
 * the host) and has no text of ours. A message already made into text (a sync pass's last error)
 * is read the same way.
 */
export function errorText(e: unknown, t: Translate): string {
  if (e instanceof TextError) return t(e.key);
  if (e instanceof TimeoutError || e === "timeout") return t("error.timeout");
  return errorMessage(e);
}
