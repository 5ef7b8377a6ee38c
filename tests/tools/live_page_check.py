#!/usr/bin/env python3
"""The live page in a real browser (Debian's chromium, headless, through chromedriver):
   live_page_check.py URL READY_FILE ADDED_FILE MESSAGE REFRESH_S
Loads the page, waits for its first figures, and checks that every number on it is the
endpoint's JSON for the same moment, and that the page fetched nothing but from its own server;
then writes READY_FILE, waits for ADDED_FILE (a cycle with MESSAGE was recorded at a station) and
checks that the new failure appears on the open page, without a reload, within its refresh time.
Exit 0 all held; 1 a check failed (said on stderr); 77 no browser here (said why).
"""
import json
import os
import sys
import time
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError as e:
    print(f"no python3-selenium: {e}", file=sys.stderr)
    sys.exit(77)

url, ready, added, message, refresh_s = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
for path in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
    if not os.access(path, os.X_OK):
        print(f"no {path} (Debian packages chromium and chromium-driver)", file=sys.stderr)
        sys.exit(77)

opts = webdriver.ChromeOptions()
opts.binary_location = "/usr/bin/chromium"
for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
          "--disable-background-networking", "--disable-component-update", "--disable-sync"):
    opts.add_argument(a)
try:
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
except Exception as e:  # the browser cannot start here
    print(f"chromium did not start: {e}", file=sys.stderr)
    sys.exit(77)

failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAILED: " + what, file=sys.stderr)


def pct(v):
    return "-" if v is None else f"{v:.1f} %"


# The page read in one script run: the page replaces its rows at each refresh, so elements
# looked up one by one could be gone before their text is read.
SNAPSHOT = """
const rows = {};
for (const tr of document.querySelectorAll('#models tbody tr'))
  rows[JSON.stringify([tr.dataset.station, tr.dataset.model])] = [...tr.cells].map(td => td.textContent);
const fails = [...document.querySelectorAll('#failures tbody tr')].map(tr => [...tr.cells].map(td => td.textContent));
const bars = [...document.querySelectorAll('#chart .bar')].map(b => [b.dataset.hour, b.querySelector('.yield').textContent]);
return [rows, fails, bars];
"""


def page_numbers():
    rows, fails, bars = driver.execute_script(SNAPSHOT)
    return ({tuple(json.loads(k)): v for k, v in rows.items()}, fails, [tuple(b) for b in bars])


def same_as_json():
    """The page and the endpoint read until they agree: the page's own refresh may fall between
    the two reads (a new second), so a few tries; the last pair read, and whether they agreed."""
    for _ in range(25):
        page = page_numbers()
        data = json.load(urllib.request.urlopen(url + "api/live.json"))
        if page == expected(data):
            return page, data
        time.sleep(0.2)
    check(False, f"the page's numbers are the JSON's:\n page {page}\n json {expected(data)}")
    return page, data


def expected(data):
    rows = {}
    for st in data["stations"]:
        for m in st["models"]:
            cells = [st["name"], m["model"]]
            for span in ("hour", "shift"):
                c = m[span]
                cells += [str(c["ok"]), str(c["ng"]), pct(c["yield_pct"]), pct(c["first_pass_pct"])]
            rows[(st["name"], m["model"])] = cells
    fails = [[f[k] for k in ("start", "station", "model", "verdict", "step", "message")] for f in data["failures"]]
    bars = [(h["hour"], pct(h["yield_pct"])) for h in data["chart"]]
    return rows, fails, bars


try:
    driver.get(url)
    deadline = time.time() + 20
    while not driver.find_element(By.TAG_NAME, "body").get_attribute("data-updated") and time.time() < deadline:
        time.sleep(0.05)
    check(bool(driver.find_element(By.TAG_NAME, "body").get_attribute("data-updated")), "the page shows figures")
    page, data = same_as_json()
    check(len(page[0]) > 0 and len(page[1]) > 0 and len(page[2]) == len(data["chart"]), "the page has models, failures and the chart")
    origins = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name).concat([location.href]);")
    check(all(o.startswith(url) for o in origins), f"everything the page fetched is its own server's: {origins}")
    with open(ready, "w") as f:
        f.write("ready\n")
    deadline = time.time() + 30
    while not os.path.exists(added) and time.time() < deadline:
        time.sleep(0.02)
    check(os.path.exists(added), "the test recorded a cycle")
    t0 = time.time()
    seen = False
    while time.time() - t0 < refresh_s + 1.5:
        if any(f[5] == message for f in page_numbers()[1]):
            seen = True
            break
        time.sleep(0.05)
    check(seen, f"the new cycle's failure on the open page within {refresh_s} s (after {time.time() - t0:.2f} s)")
    check(driver.execute_script("return performance.getEntriesByType('navigation').length") == 1,
          "the page was not loaded again")
    same_as_json()
finally:
    driver.quit()
sys.exit(1 if failed else 0)
