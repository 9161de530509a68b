// Chinese is drawn with the interface's own fonts (many systems have none): borrow its style sheet.
fetch("/index.html")
  .then((r) => r.text())
  .then((html) => {
    const link = new DOMParser().parseFromString(html, "text/html").querySelector('link[rel="stylesheet"]');
    if (link) document.head.prepend(Object.assign(document.createElement("link"), { rel: "stylesheet", href: link.getAttribute("href") }));
  })
  .catch(() => {});
