import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./account/AppRoot";
import { followDocumentLanguage, initLang } from "./i18n";

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");

initLang();
followDocumentLanguage();
createRoot(container).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
