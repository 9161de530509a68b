import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot";
import { hostPaintsFlat, isDesktopHost } from "./data/host";
import { chosenServer, pageUrlFor, serverToCheck } from "./data/serverSetting";
import { followDocumentLanguage, initLang } from "./i18n";

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");

// Glass surfaces are drawn opaque where the window cannot blur what lies behind them.
if (hostPaintsFlat()) document.documentElement.classList.add("flat-paint");
// On the desktop the page must name the server the user chose (and one waiting for its check),
// or its connections there are refused: a page that does not is opened again under the address
// that does.
const page = isDesktopHost() ? pageUrlFor(location.href, chosenServer(), serverToCheck()) : location.href;
if (page !== location.href) {
  location.replace(page);
} else {
  initLang();
  followDocumentLanguage();
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
