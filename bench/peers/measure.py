#!/usr/bin/env python3
"""Measures the programs gen.py wrote and `run` built, in interleaved rounds, and prints one table.

Called by bench/peers/run (which passes every argument). First each program is run once with
its output read, to check that it ran (or listed) the number of tests it should: a broken
generator or build stops here rather than printing figures. Then, for R rounds, each figure is
taken for every framework in turn (the order rotated each round), so that a change of the
machine's load falls on all of them alike. A figure's ratio is the runner's value over the peer's
in the same round; a goal holds when the median ratio meets it.

CPU is user+sys of the process and every child it waited for (wait4's resource usage), wall is
the time from start to exit, peak RSS is the process's maximum resident set; write calls are
counted by `strace -f -c -e trace=write,writev`.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LIST_ARGS = {
    "runner": ["--list"],
    "gtest": ["--gtest_list_tests"],
    "catch2": ["--list-test-names-only"],
    "doctest": ["--list-test-cases"],
}
LAUNCHER = ""  # set from --launcher
NAMES = {"runner": "runner", "gtest": "GoogleTest", "catch2": "Catch2", "doctest": "doctest"}


def clean_env(extra=None):
    """The environment without anything that steers a test program (the runner's settings,
    GoogleTest's, a test engine's sharding and report files)."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("TESTRUN_", "GTEST_", "TEST_", "TESTBRIDGE_", "XML_OUTPUT_FILE"))}
    env.update(extra or {})
    return env


def launch(cmd, env=None, stdout=subprocess.DEVNULL):
    """Runs cmd; returns (exit code, wall s, cpu s, peak RSS KiB).

    The program is started by the small launcher `run` builds (launch.cpp), which reports its
    resource usage: a child forked from this (large) process would carry this process's peak
    resident set into its own, and the launcher's own start stays out of the CPU time."""
    with tempfile.NamedTemporaryFile("r", suffix=".usage") as usage:
        start = time.perf_counter()
        code = subprocess.call([LAUNCHER, usage.name] + cmd, stdin=subprocess.DEVNULL, stdout=stdout,
                               stderr=subprocess.DEVNULL, env=env or clean_env())
        wall = time.perf_counter() - start
        user, system, peak = (int(x) for x in usage.read().split())
    return code, wall, (user + system) / 1e6, peak


def checked(cmd, env=None, any_exit=False):
    code, wall, cpu, rss = launch(cmd, env)
    if code != 0 and not any_exit:
        sys.exit(f"measure.py: {' '.join(cmd)} exited with {code}")
    return wall, cpu, rss


def launch_pair(cmd, env=None):
    """Runs two copies of cmd at once; returns the CPU seconds of each (as launch does)."""
    with tempfile.NamedTemporaryFile("r", suffix=".usage") as one, \
            tempfile.NamedTemporaryFile("r", suffix=".usage") as two:
        procs = [subprocess.Popen([LAUNCHER, usage.name] + cmd, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=env or clean_env()) for usage in (one, two)]
        if any(proc.wait() != 0 for proc in procs):
            sys.exit(f"measure.py: {' '.join(cmd)} failed when run twice at once")
        return [sum(int(x) for x in usage.read().split()[:2]) / 1e6 for usage in (one, two)]


def compile_all(commands, jobs):
    """Runs the compiler commands, `jobs` at a time; returns (wall s, cpu s summed)."""
    start = time.perf_counter()
    running = {}
    cpu = 0.0
    pending = list(commands)
    while pending or running:
        while pending and len(running) < jobs:
            cmd = pending.pop(0)
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            running[proc.pid] = (proc, cmd)
        pid, status, usage = os.wait4(-1, 0)
        if pid not in running:
            continue
        proc, cmd = running.pop(pid)
        proc.returncode = os.waitstatus_to_exitcode(status)
        cpu += usage.ru_utime + usage.ru_stime
        if proc.returncode != 0:
            sys.exit(f"measure.py: compiling failed: {' '.join(cmd)}\n{proc.stderr.read().decode()}")
        proc.stderr.close()
    return time.perf_counter() - start, cpu


def write_calls(cmd, env, any_exit=False):
    """write and writev calls of cmd and its threads and children (strace -f -c)."""
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        code = subprocess.call(["strace", "-f", "-c", "-e", "trace=write,writev", "-o", out.name] + cmd,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
        if code != 0 and not any_exit:
            sys.exit(f"measure.py: strace of {' '.join(cmd)} exited with {code}")
        calls = 0
        for line in out.read().splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in ("write", "writev") and fields[3].isdigit():
                calls += int(fields[3])
        return calls


# --- the check that each program runs what it should -------------------------------------------

def ran_count(fw, text):
    """Tests passed by the run's own summary, or None when it has none or tells of a failure."""
    patterns = {
        "runner": r"test result: ok\. (\d+) passed; 0 failed",
        "gtest": r"\[  PASSED  \] (\d+) tests?\.",
        # With no assertion at all its summary counts the test cases only.
        "catch2": r"(?:All tests passed \(\d+ assertions? in (\d+) test cases?\)|"
                  r"test cases: *(\d+) \| *\d+ passed\n)",
        "doctest": r"test cases: *(\d+) \| *\d+ passed \| *0 failed",
    }
    m = re.search(patterns[fw], text)
    return int(next(g for g in m.groups() if g is not None)) if m else None


def listed_count(fw, text):
    lines = text.splitlines()
    if fw == "runner":
        return sum(1 for line in lines if line.endswith(": test"))
    if fw == "gtest":  # the suites stand at the margin, their tests indented under them
        return sum(1 for line in lines if line.startswith("  ") and line.strip())
    if fw == "catch2":
        return sum(1 for line in lines if line.strip())
    m = re.search(r"test cases passing the current filters: (\d+)", text)
    return int(m.group(1)) if m else None


def output_of(cmd, env):
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, env=env)
    return proc.returncode, proc.stdout.decode(errors="replace")


def check_programs(a, fws, prog):
    problems = []
    for fw in fws:
        for kind, count in (("trivial", a.trivial), ("work", a.work), ("big", a.big)):
            code, text = output_of([prog(fw, kind)], clean_env())
            got = ran_count(fw, text)
            if code != 0 or got != count:
                problems.append(f"{fw}_{kind}: exit {code}, ran {got}, expected {count}")
        code, text = output_of([prog(fw, "big")] + LIST_ARGS[fw], clean_env())
        got = listed_count(fw, text)
        if (code != 0 and fw != "catch2") or got != a.big:
            problems.append(f"{fw}_big listing: exit {code}, listed {got}, expected {a.big}")
    if "runner" in fws:
        code, text = output_of([prog("runner", "iso")], clean_env({"TESTRUN_ISOLATE": "1"}))
        got = ran_count("runner", text)
        if code != 0 or got != a.iso:
            problems.append(f"runner_iso isolated: exit {code}, ran {got}, expected {a.iso}")
        code, text = output_of([prog("runner", "iso"), NOTHING], clean_env())
        if code != 0 or ran_count("runner", text) != 0 or f"{a.iso} filtered out" not in text:
            problems.append(f"runner_iso with a filter that matches nothing: exit {code}")
    if problems:
        sys.exit("measure.py: a program did not run what it should:\n  " + "\n  ".join(problems))
    print(f"checked: every program ran (and listed) the tests it should ({', '.join(fws)})",
          file=sys.stderr)


NOTHING = "no_test_has_this_name"


# --- the table -----------------------------------------------------------------------------------

def fmt(value, unit):
    if unit == "ms":
        return f"{value * 1000:.0f} ms" if value >= 0.1 else f"{value * 1000:.1f} ms"
    if unit == "s":
        return f"{value:.2f} s"
    if unit == "MiB":
        return f"{value / 1024:.1f} MiB"
    if unit == "x":
        return f"{value:.2f}×"
    return f"{value:.0f}"


def span(values, unit):
    lo, hi = min(values), max(values)
    return fmt(lo, unit) if fmt(lo, unit) == fmt(hi, unit) else f"{fmt(lo, unit)} – {fmt(hi, unit)}"


def main():
    p = argparse.ArgumentParser()
    for name in ("bin", "src", "include", "frameworks", "suite"):
        p.add_argument("--" + name, required=True)
    for name in ("trivial", "big", "work", "iso", "rounds", "compile-rounds", "jobs", "work-iterations"):
        p.add_argument("--" + name, type=int, required=True)
    p.add_argument("--launcher", required=True)
    p.add_argument("--check-only", action="store_true")
    p.add_argument("--quick", action="store_true")
    p.add_argument("--only", default="", help="the figures to take, e.g. 1,2,8 (default: all)")
    a = p.parse_args()
    global LAUNCHER
    LAUNCHER = a.launcher
    fws = a.frameworks.split(",")
    suite_files = int(a.suite.split("x")[0])
    cxx = os.environ.get("CXX", "g++")

    def prog(fw, kind):
        return os.path.join(a.bin, f"{fw}_{kind}")

    check_programs(a, fws, prog)
    if a.check_only:
        return

    scratch = tempfile.mkdtemp(prefix="bench-peers-")
    uptime_start = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    print(f"load at start: {uptime_start}", file=sys.stderr)

    def compile_cmds(fw, files, flags):
        extra = ["-I", a.include] if fw == "runner" else []
        return [[cxx, "-std=c++20", *flags, *extra, "-c", os.path.join(a.src, fw, f),
                 "-o", os.path.join(scratch, f"{fw}_{i}.o")] for i, f in enumerate(files)]

    o2, o0g = ["-O2"], ["-O0", "-g"]
    suite = [f"suite_{i}.cpp" for i in range(suite_files)]
    # Each figure: (key, how to take one sample of framework fw, unit).
    figures = [
        ("1", lambda fw: checked([prog(fw, "trivial")],
                                 clean_env({"TESTRUN_THREADS": "1"} if fw == "runner" else {}))[1], "ms"),
        ("2", lambda fw: checked([prog(fw, "trivial")])[0], "ms"),
        ("3", lambda fw: checked([prog(fw, "work")],
                                 clean_env({"TESTRUN_THREADS": "2"} if fw == "runner" else {}))[0], "ms"),
        ("4a", lambda fw: compile_all(compile_cmds(fw, ["include_only.cpp"], o2), 1)[1], "s"),
        ("4b", lambda fw: compile_all(compile_cmds(fw, ["include_only.cpp"], o0g), 1)[1], "s"),
        ("5a", lambda fw: compile_all(compile_cmds(fw, suite, o0g), a.jobs)[1], "s"),
        ("5b", lambda fw: compile_all(compile_cmds(fw, suite, o2), a.jobs)[1], "s"),
        ("6", lambda fw: checked([prog(fw, "big")])[2], "MiB"),
        ("7a", lambda fw: write_calls([prog(fw, "big")] + LIST_ARGS[fw], clean_env(), fw == "catch2"), ""),
        ("7b", lambda fw: checked([prog(fw, "big")] + LIST_ARGS[fw], any_exit=fw == "catch2")[1], "ms"),
    ]
    only = {key for key in a.only.split(",") if key}
    wanted = lambda key: not only or key in only or key.rstrip("ab") in only
    samples = {}
    # Figure 8: (isolated run's CPU - a bare start's) / tests, over a bare start. 8a runs one
    # child at a time beside one bare start; 8b two children at once (two test threads) beside
    # two bare starts at once: on a machine where two processes that start together each cost
    # more CPU than one alone, each side pays that alike.
    iso = {"8a": [], "8b": []}
    for r in range(a.rounds):
        order = fws[r % len(fws):] + fws[:r % len(fws)]
        print(f"round {r + 1}/{a.rounds} ({', '.join(order)})", file=sys.stderr)
        for key, take, _ in figures:
            if key[0] in "45" and r >= a.compile_rounds or not wanted(key):
                continue
            for fw in order:
                samples.setdefault((key, fw), []).append(take(fw))
        if "runner" in fws and wanted("8"):
            iso_env = lambda threads: clean_env({"TESTRUN_ISOLATE": "1", "TESTRUN_THREADS": threads})
            # The parent's own start, which ran alone, is taken off either way.
            bare = checked([prog("runner", "iso"), NOTHING])[1]
            isolated = checked([prog("runner", "iso")], iso_env("1"))[1]
            iso["8a"].append(((isolated - bare) / a.iso / bare, isolated / a.iso, bare))
            pair = statistics.mean(launch_pair([prog("runner", "iso"), NOTHING]))
            isolated = checked([prog("runner", "iso")], iso_env("2"))[1]
            iso["8b"].append(((isolated - bare) / a.iso / pair, isolated / a.iso, pair))
    uptime_end = subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()
    shutil.rmtree(scratch, ignore_errors=True)

    k = lambda n: f"{n // 1000},{n % 1000:03d}" if n >= 1000 else str(n)
    what = {
        "1": (f"CPU, {k(a.trivial)} trivial tests, one test thread", ("gtest", 1.5)),
        "2": (f"wall, {k(a.trivial)} trivial tests, default threads", ("gtest", 1.0)),
        "3": (f"wall, {k(a.work)} work tests (≈20 µs), runner 2 threads", ("gtest", 0.6)),
        "4a": ("CPU, compile include-only, -O2", ("doctest", 2.0)),
        "4b": ("CPU, compile include-only, -O0 -g", ("doctest", 2.0)),
        "5a": (f"CPU, compile {a.suite.replace('x', '×')} suite -j{a.jobs}, -O0 -g", ("doctest", 1.5)),
        "5b": (f"CPU, compile {a.suite.replace('x', '×')} suite -j{a.jobs}, -O2", None),
        "6": (f"peak RSS, {k(a.big)} trivial tests", ("gtest", 1.0)),
        "7a": (f"write calls, listing {k(a.big)} tests", ("abs", 500)),
        "7b": (f"CPU, listing {k(a.big)} tests", ("gtest", 1.0)),
    }
    rows = ["| # | Figure | Framework | min – max | runner ÷ it: median (min – max) | Goal | Met |",
            "|---|---|---|---|---|---|---|"]
    for key, _, unit in figures:
        if (key, fws[0]) not in samples:
            continue
        title, goal = what[key]
        runner = samples.get((key, "runner"))
        for fw in fws:
            values = samples[(key, fw)]
            ratio_text = goal_text = met = ""
            if fw != "runner" and runner:
                ratios = [rv / v if v else float("inf") for rv, v in zip(runner, values)]
                ratio_text = f"{statistics.median(ratios):.2f} ({min(ratios):.2f} – {max(ratios):.2f})"
                if goal and goal[0] == fw:
                    goal_text = f"≤ {goal[1]:g}× {NAMES[fw]}"
                    met = "yes" if statistics.median(ratios) <= goal[1] else "**no**"
            if fw == "runner" and goal and goal[0] == "abs":
                goal_text = f"≤ {goal[1]} (a few hundred)"
                met = "yes" if max(values) <= goal[1] else "**no**"
            rows.append(f"| {key} | {title} | {NAMES[fw]} | {span(values, unit)} | {ratio_text} | "
                        f"{goal_text} | {met} |")
    iso_what = {"8a": ("1 test thread", "a bare start"),
                "8b": ("2 test threads", "a bare start beside another")}
    for key, taken in iso.items():
        if not taken:
            continue
        ratios = [x[0] for x in taken]
        children, bare = iso_what[key]
        rows.append(
            f"| {key} | CPU per isolated test ({a.iso} tests, {children}) over a bare start | runner | "
            f"{span([x[1] for x in taken], 'ms')} per test; {bare} {span([x[2] for x in taken], 'ms')} | "
            f"{statistics.median(ratios):.2f}× ({min(ratios):.2f} – {max(ratios):.2f}) | ≤ 1.2× | "
            f"{'yes' if statistics.median(ratios) <= 1.2 else '**no**'} |")
    compiles = f" (compiling: {min(a.rounds, a.compile_rounds)})" if a.compile_rounds < a.rounds else ""
    print(f"{a.rounds} round(s){compiles}; {os.cpu_count()} processors; {cxx}: "
          f"{subprocess.run([cxx, '-dumpfullversion'], capture_output=True, text=True).stdout.strip()}; "
          f"work loop: {a.work_iterations} turns")
    print(f"load at start: {uptime_start}")
    print(f"load at end:   {uptime_end}\n")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
