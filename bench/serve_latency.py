#!/usr/bin/env python3
"""Asset request latency through kithra-serve: the entry page, the main script and a font file.

usage: bench/serve_latency.py [--serve PATH] [--requests N] [--results FILE]

Each request decompresses the file from the asset table (the host keeps no cache), so this is
what the desktop window pays per file too, minus the web view's own work. Medians over N
sequential keep-alive requests after a warm-up; bounds rather than ratios are the targets.
"""
import argparse
import http.client
import json
import re
import statistics
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def merge_results(path, entries):
    path.parent.mkdir(parents=True, exist_ok=True)
    old = json.loads(path.read_text()) if path.exists() else []
    names = {e["name"] for e in entries}
    path.write_text(json.dumps([e for e in old if e["name"] not in names] + entries, indent=2) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--serve", default=str(ROOT / "build/kithra-serve"))
    ap.add_argument("--requests", type=int, default=300)
    ap.add_argument("--results", default=str(ROOT / "build/bench/results.json"))
    args = ap.parse_args()

    server = subprocess.Popen([args.serve, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        host, port = re.match(r"http://([^:/]+):(\d+)/", url).groups()
        conn = http.client.HTTPConnection(host, int(port))

        def get(path):
            conn.request("GET", path)
            res = conn.getresponse()
            body = res.read()
            if res.status != 200:
                raise SystemExit(f"GET {path}: {res.status}")
            return body

        index = get("/index.html").decode()
        script = re.search(r'src="(/assets/[^"]+\.js)"', index).group(1)
        css = re.search(r'href="(/assets/[^"]+\.css)"', index).group(1)
        font = re.search(r'url\((/assets/inter-latin-400-normal[^)]*\.woff2)\)', get(css).decode()).group(1)

        entries = []
        for name, path, bound in [
            ("serve.asset_index_html", "/index.html", 5),
            ("serve.asset_script", script, 10),
            ("serve.asset_font", font, 10),
        ]:
            for _ in range(20):
                get(path)
            times = []
            size = 0
            for _ in range(args.requests):
                t = time.perf_counter()
                size = len(get(path))
                times.append((time.perf_counter() - t) * 1000)
            median = statistics.median(times)
            entries.append({"name": name, "value": round(median, 3), "unit": "ms", "baseline": None,
                            "ratio": None, "target": f"<= {bound} ms"})
            print(f"{name:26} {median:8.3f} ms median  p95 {sorted(times)[int(len(times) * 0.95)]:8.3f} ms"
                  f"  ({size} bytes, {path})")
        merge_results(Path(args.results), entries)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
