#!/usr/bin/env python3
"""Loads the HTML run report of a fixture run in headless Chromium and checks what its script drew.

    check_page.py PROGRAM OUT_DIR [--screenshot PNG]

Runs PROGRAM (the runner's html_report fixture, with 1,000 generated tests besides its own)
with TESTRUN_HTML_FILE=OUT_DIR/page.html, loads the page in headless Chromium and reads the
document as it stands after the page's script ran: the body's data-rendered attribute holds the
number of timeline bars drawn, which must be the number of tests the program lists; no script
error set data-error; and every listed test names one bar and one row of the table of all tests.
Exit status 0 when the page passes, 1 when it does not, 77 (skipped) without Chromium.
"""
import html.parser
import os
import pathlib
import shutil
import subprocess
import sys

SKIPPED = 77
MANY_TESTS = "1000"


def chromium():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    return "/usr/bin/chromium" if os.access("/usr/bin/chromium", os.X_OK) else None


def fixture_env(**settings):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TESTRUN_", "TEST_", "GTEST_", "XML_OUTPUT", "TESTBRIDGE_"))}
    env["HTML_REPORT_MANY"] = MANY_TESTS
    env.update(settings)
    return env


def listed_tests(program):
    """The names the program lists ("NAME: test" lines)."""
    out = subprocess.run([program, "--list"], env=fixture_env(), capture_output=True,
                         check=True).stdout.decode("utf-8", "replace")
    names = []
    for line in out.split("\n"):
        if line.endswith(": test") or line.endswith(": benchmark"):
            names.append(line.rsplit(": ", 1)[0])
    return names


class Drawn(html.parser.HTMLParser):
    """What the script drew: the body's attributes, the bars' names and the table's names."""

    def __init__(self):
        super().__init__()
        self.body = {}
        self.bars = []
        self.table_names = []
        self.in_bar = False
        self.in_table = False
        self.table_depth = 0
        self.in_code = False
        self.text = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = (attrs.get("class") or "").split()
        if tag == "body":
            self.body = attrs
        if tag == "div" and "bar" in classes:
            self.in_bar, self.text = True, ""
        if tag == "div" and attrs.get("id") == "all-tests-table":
            self.in_table = True
        if self.in_table and tag == "code":
            self.in_code, self.text = True, ""

    def handle_endtag(self, tag):
        if tag == "div" and self.in_bar:
            self.bars.append(self.text)
            self.in_bar = False
        elif tag == "code" and self.in_code:
            self.table_names.append(self.text)
            self.in_code = False
        elif tag == "table" and self.in_table:
            self.in_table = False

    def handle_data(self, data):
        if self.in_bar or self.in_code:
            self.text += data


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    program, out_dir = sys.argv[1], pathlib.Path(sys.argv[2])
    screenshot = sys.argv[4] if len(sys.argv) == 5 else None
    browser = chromium()
    if browser is None:
        print("SKIPPED: no Chromium (the Debian package chromium) to load the page in")
        return SKIPPED
    out_dir.mkdir(parents=True, exist_ok=True)
    page = out_dir / "page.html"
    if page.exists():
        page.unlink()
    expected = listed_tests(program)
    run = subprocess.run([program, "--test-threads", "4"],
                         env=fixture_env(TESTRUN_HTML_FILE=str(page)), capture_output=True)
    if run.returncode != 101 or not page.exists():
        print(f"the fixture ended with {run.returncode} (a failing run ends with 101), "
              f"page written: {page.exists()}\n{run.stderr.decode(errors='replace')}")
        return 1
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               f"--user-data-dir={out_dir / 'profile'}"]
    if screenshot:
        subprocess.run(command + [f"--screenshot={screenshot}", "--window-size=1400,1000",
                                  page.resolve().as_uri()], capture_output=True, timeout=120)
    dumped = subprocess.run(command + ["--dump-dom", page.resolve().as_uri()],
                            capture_output=True, timeout=120)
    if dumped.returncode != 0:
        print(f"chromium ended with {dumped.returncode}:\n{dumped.stderr.decode(errors='replace')}")
        return 1
    drawn = Drawn()
    drawn.feed(dumped.stdout.decode("utf-8"))
    faults = []
    if "data-error" in drawn.body:
        faults.append(f"the script failed: {drawn.body['data-error']}")
    if drawn.body.get("data-rendered") != str(len(expected)):
        faults.append(f"data-rendered is {drawn.body.get('data-rendered')!r}, "
                      f"the program lists {len(expected)} tests")
    for what, names in (("timeline bars", drawn.bars), ("table rows", drawn.table_names)):
        if sorted(names) != sorted(expected):
            missing = sorted(set(expected) - set(names))[:5]
            extra = sorted(set(names) - set(expected))[:5]
            faults.append(f"{what}: {len(names)} for {len(expected)} tests; "
                          f"missing {missing!r}, not listed {extra!r}")
    for fault in faults:
        print("FAILED:", fault)
    if faults:
        return 1
    print(f"ok: {len(expected)} tests drawn, page of {page.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
