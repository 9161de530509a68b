import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./account/AppRoot";
import { hostPaintsFlat } from "./data/host";
import { followDocumentLanguage, initLang } from "./i18n";

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");

// Glass surfaces are drawn opaque where the window cannot blur what lies behind them.
if (hostPaintsFlat()) document.documentElement.classList.add("flat-paint");
initLang();
followDocumentLanguage();
createRoot(container).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
