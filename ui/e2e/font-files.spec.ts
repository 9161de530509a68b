import { expect, test } from "@playwright/test";

interface Face {
  family: string;
  weight: string;
  subset: string;
  src: string;
  display: string;
  urls: string[];
}

const INTER_SUBSETS = ["cyrillic", "cyrillic-ext", "greek", "greek-ext", "latin", "latin-ext", "vietnamese"];
const NOTO_NAMED_SUBSETS = ["cyrillic", "latin", "latin-ext", "vietnamese"];

function subsetsOf(faces: Face[], family: string, weight: string): string[] {
  return faces
    .filter((f) => f.family === family && f.weight === weight)
    .map((f) => f.subset)
    .sort();
}

test("every font subset is served as woff2 with a woff fallback", async ({ page, request }) => {
  test.setTimeout(120_000); // some 600 files to fetch
  await page.goto("/");
  const sheets = await page
    .locator("link[rel=stylesheet]")
    .evaluateAll((links) => links.map((link) => (link as HTMLLinkElement).href));
  let css = "";
  for (const href of sheets) css += await (await request.get(href)).text();

  const faces: Face[] = [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => {
    const prop = (name: string) => new RegExp(`${name}\\s*:\\s*([^;]+)`).exec(body!)?.[1]?.trim() ?? "";
    const src = prop("src");
    const urls = [...src.matchAll(/url\(\s*["']?([^"')]+)["']?\s*\)/g)].map(([, url]) => url!);
    const file = urls[0]?.split("/").pop() ?? "";
    const subset = /^(?:inter|noto-sans-sc)-(.+)-\d{3}-normal/.exec(file)?.[1] ?? file;
    return {
      family: prop("font-family").replace(/["']/g, ""),
      weight: prop("font-weight"),
      subset,
      src,
      display: prop("font-display"),
      urls,
    };
  });

  for (const weight of ["400", "600"]) {
    expect(subsetsOf(faces, "Inter", weight), `Inter ${weight}`).toEqual(INTER_SUBSETS);
  }
  const notoSlices = subsetsOf(faces, "Noto Sans SC", "400");
  expect(notoSlices.filter((s) => !/^\d+$/.test(s))).toEqual(NOTO_NAMED_SUBSETS);
  expect(notoSlices.filter((s) => /^\d+$/.test(s)).length).toBeGreaterThan(50);
  for (const weight of ["500", "700"]) {
    expect(subsetsOf(faces, "Noto Sans SC", weight), `Noto Sans SC ${weight}`).toEqual(notoSlices);
  }
  expect(faces.length).toBe(2 * INTER_SUBSETS.length + 3 * notoSlices.length);

  for (const face of faces) {
    expect(face.display, face.src).toBe("swap");
    expect(face.src).toMatch(
      /^url\([^)]+\.woff2["']?\)\s*format\(["']woff2["']\)\s*,\s*url\([^)]+\.woff["']?\)\s*format\(["']woff["']\)$/,
    );
  }

  // The files themselves are there, under the static assets folder; a few fetches at a time.
  const pending = faces.flatMap((f) => f.urls);
  const fetchSome = async () => {
    for (let url = pending.pop(); url !== undefined; url = pending.pop()) {
      expect(new URL(url, page.url()).pathname).toMatch(/^\/assets\//);
      const response = await request.get(new URL(url, page.url()).href);
      expect(response.status(), url).toBe(200);
      expect((await response.body()).length, url).toBeGreaterThan(0);
    }
  };
  await Promise.all(Array.from({ length: 6 }, fetchSome));
});
