// The terms and privacy pages hold one section per language; the reader sees the one in their
// language: the one asked for in the address (?lang=), else the one chosen in Kithra, else the
// system's, else English. Without scripts every section shows, one after another.
(function (root) {
  /** The section language among `offered` for the first of `asked` the page can answer. */
  function pick(offered, asked) {
    const has = (code) => offered.find((o) => o.toLowerCase() === code.toLowerCase());
    for (const raw of asked) {
      if (!raw) continue;
      const code = raw.toLowerCase();
      if (code.startsWith("zh")) {
        const traditional = /^zh-(hant|tw|hk|mo)/.test(code);
        const found = has(traditional ? "zh-TW" : "zh-CN");
        if (found) return found;
        continue;
      }
      const found = has(code) ?? has(code.split("-")[0]);
      if (found) return found;
    }
    return has("en") ?? offered[0];
  }

  /** Shows the section for `asked`, names the page after it, and keeps links in that language. */
  function show(doc, asked) {
    const sections = [...doc.querySelectorAll("main > section[lang]")];
    if (sections.length === 0) return;
    const lang = pick(
      sections.map((s) => s.lang),
      asked,
    );
    for (const s of sections) s.hidden = s.lang !== lang;
    doc.documentElement.lang = lang;
    const shown = sections.find((s) => s.lang === lang);
    const title = shown?.querySelector("h1")?.textContent;
    if (title) doc.title = title;
    for (const a of shown?.querySelectorAll('a[href^="/"]') ?? []) {
      const url = new URL(a.getAttribute("href"), "http://page");
      url.searchParams.set("lang", lang);
      a.setAttribute("href", url.pathname + url.search);
    }
  }

  function asked() {
    let stored = null;
    try {
      stored = root.localStorage.getItem("kithra_lang");
    } catch {
      // Storage may be closed to this page: the address and the system still say.
    }
    return [new URLSearchParams(root.location.search).get("lang"), stored, ...(root.navigator.languages ?? [])];
  }

  root.kithraLegal = { pick, show };
  root.document.addEventListener("DOMContentLoaded", () => show(root.document, asked()));

  // Chinese is drawn with the interface's own fonts (many systems have none): borrow its style sheet.
  try {
    fetch("/index.html")
      .then((r) => r.text())
      .then((html) => {
        const link = new DOMParser().parseFromString(html, "text/html").querySelector('link[rel="stylesheet"]');
        if (link) {
          const sheet = Object.assign(document.createElement("link"), {
            rel: "stylesheet",
            href: link.getAttribute("href"),
          });
          document.head.prepend(sheet);
        }
      })
      .catch(() => {});
  } catch {
    // No way to fetch: the page keeps its own fonts.
  }
})(window);
