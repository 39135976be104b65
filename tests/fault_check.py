#!/usr/bin/env python3
"""Checks the native_corvel suite against faults of known shape.

Each case runs one test of the suite with the fault injector as its tool (or a tool that does
not exist), named by NATIVE_CORVEL_TOOL, with one fault chosen through CORVEL_FAULT, and
compares the test's outcome and its exact failure message. Every run, passing or failing, must leave nothing
behind: the suite runs with TMPDIR pointed at a fresh directory that must be empty
afterwards, and no process started with that directory in its environment may outlive the
run by more than a few seconds.

  fault_check.py --list-cases
  fault_check.py --whole SUITE
  fault_check.py --suite S --fault-tool T --missing-tool T --expected-dir D --case NAME
  fault_check.py --suite S --fault-tool T --whole-with-fault-tool

The cases are the CASES table below; fault_cases.cmake beside this file lists their names for
CMake, and every run checks that the two agree.

A failing case's message is compared with its expected file, D/NAME.txt, the way the project's
golden files are (runner/test/support/golden.h): on a mismatch the message is written beside it
as NAME.txt.received and the check fails with a unified diff; with UPDATE_GOLDEN=1 in the
environment a mismatch replaces the expected file instead and passes. The message is masked
first: the tool's path becomes TOOL, the texts that differ by platform become placeholders (see
below), and each control character other than a line feed is written as <U+XXXX>.

A Windows build (--windows) runs its programs through --emulator (Wine) and starts the suite
through --launcher (watch_run), which gives it the temporary directory in TMP and TEMP (Wine
takes a Windows program's temporary directory from its prefix, not from the Linux environment)
and the suite's settings, and names the processes the suite left running (a Windows program's
environment cannot be seen from Linux).
The texts that differ by platform stand as placeholders in the expected messages: NOT_FOUND
(the system's message for a missing file), CRASH_CODE and CRASH_STATUS (how a crashed tool's
status reads: no exit code on Linux, the signed exit value 0xC0000005 on Windows).
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# One run of the suite (one test, or all of them) takes seconds, a few more under Wine; a run
# that takes minutes is hung (each hung-tool case ends within the injector runs' safety limit).
RUN_TIMEOUT_SECONDS = 120
# The environment settings of the suite (tests/README.md).
SETTING_NAMES = ("NATIVE_CORVEL_TOOL", "NATIVE_CORVEL_SAFETY_LIMIT")
# The safety limit of the suite's runs with the injector, so that a hung tool shows in seconds.
FAULT_SAFETY_LIMIT_SECONDS = "3"
# How long the processes a run started may take to go after it ended: a poll left running by a
# failed test ends by itself once it sees its home gone, which it looks for every few tens of
# milliseconds (tests/README.md gives the same 5 s).
LEFTOVER_GRACE_SECONDS = 5.0
WATCH_RUN_LEFTOVER = "watch_run: left running: "
# Per platform, what a placeholder of the expected messages stands for, as a pattern: the exact
# text on Linux, any text of the system's own on Windows. CRASH_CODE is the exit code of a
# crashed tool in an exit-code message (-1 for a Linux signal; 0xC0000005 read as a signed
# 32-bit number on Windows), CRASH_STATUS its status as a test prints it.
PLATFORM_TEXTS = {
    "linux": {
        "NOT_FOUND": re.escape("NotFound: No such file or directory (os error 2)"),
        "CRASH_CODE": r"(?<=left: )-1$",
        "CRASH_STATUS": re.escape("ExitStatus(signal: 9)"),
    },
    "windows": {
        "NOT_FOUND": r"NotFound: [^\n]+ \(os error 2\)",
        "CRASH_CODE": r"(?<=left: )-1073741819$",
        "CRASH_STATUS": re.escape("ExitStatus(ExitStatus(3221225477))"),
    },
}
SESSION_ID = "leaked-session"
# The names of the cases as CMake reads them (see the module's text).
CASE_LIST_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fault_cases.cmake")
CASE_LIST = re.compile(r"^set\(NATIVE_CORVEL_FAULT_CASES\b(?P<names>[^)]*)\)", re.M)

# The test fails, with the message in its expected file (see the module's text).
FAILS = {"outcome": "FAILED"}
PASSES = {"outcome": "ok"}

# name: (tool, test, fault, extra environment, expectation, invocation log expectations); the
# tool is the injector ("faulty") or one that does not exist ("missing").
CASES = {
    "exit_code_equality": (
        "faulty", "native_setup", "setup_exit_3", {}, FAILS, {}),
    "bare_exit_code": (
        "faulty", "native_spool_fallback", "deliver_exit_1", {}, FAILS, {}),
    "token_message_has_whole_stream": (
        "faulty", "native_stop_all", "stop_without_token", {}, FAILS, {}),
    "invalid_utf8_replaced_per_maximal_subpart": (
        "faulty", "native_list_empty", "list_invalid_utf8", {}, FAILS, {}),
    "token_in_valid_part_passes": (
        "faulty", "native_setup", "setup_stderr_invalid_prefix", {}, PASSES, {}),
    "signal_death_is_minus_one": (
        "faulty", "native_deliver", "deliver_killed", {}, FAILS, {}),
    "empty_output_message_alone": (
        "faulty", "native_list_empty", "list_stdout_newline", {}, FAILS, {}),
    "existence_check_text": (
        "faulty", "native_setup", "setup_no_ready", {}, FAILS, {}),
    "absence_message_has_whole_stream": (
        "faulty", "native_session_resume_skip_worker", "session_resume_lists_worker", {},
        FAILS, {}),
    "either_token_missing": (
        "faulty", "native_reply", "reply_without_token", {}, FAILS, {}),
    "either_token_second_passes": (
        "faulty", "native_reply", "reply_no_messages", {}, PASSES, {}),
    "big_streams_drained": (
        "faulty", "native_deliver", "deliver_floods", {}, PASSES, {}),
    "lowercase_usage_fails_commune_without_id": (
        "faulty", "native_live_commune_without_self_id_resolution_error", "live_lowercase_usage",
        {}, FAILS, {}),
    "lowercase_usage_passes_explicit_id": (
        "faulty", "native_live_commune_with_explicit_id", "live_lowercase_usage", {}, PASSES, {}),
    "session_id_removed_for_main_run": (
        "faulty", "native_reboot_without_id_resolution_error", "session_id_claims",
        {"CORVEL_SESSION_ID": SESSION_ID}, PASSES, {}),
    "session_id_inherited_otherwise": (
        "faulty", "native_setup", "session_id_claims", {"CORVEL_SESSION_ID": SESSION_ID},
        FAILS, {}),
    "hung_run_killed": (
        "faulty", "native_list_empty", "list_hangs", {}, FAILS, {}),
    "hung_run_with_child_killed": (
        "faulty", "native_list_empty", "list_hangs_with_child", {}, FAILS, {}),
    "hung_waited_poll_killed": (
        "faulty", "native_spool_fallback", "waited_poll_hangs", {}, FAILS, {}),
    "poll_left_running_ends_with_its_home": (
        "faulty", "native_poll_and_deliver", "deliver_silent", {}, FAILS, {}),
    "poll_exits_early": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_exits_early", {}, FAILS, {}),
    "poll_killed_early": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_killed_early", {}, FAILS, {}),
    "deferred_send_wakes_poll": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "deferred_wakes_poll", {}, FAILS, {}),
    "poll_not_woken": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_ignores_send", {}, FAILS, {}),
    "poll_exits_non_zero": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_wakes_exit_2", {}, FAILS, {}),
    "poll_drops_deferred_crlf_lines": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_drops_deferred", {}, FAILS, {}),
    "collection_stops_at_invalid_line": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_stops_at_invalid_line", {},
        FAILS, {}),
    "emulated_poll_passes": (
        "faulty", "deferred_send_does_not_wake_idle_poll", "poll_emulated", {}, PASSES, {}),
    "cleanup_skipped_after_failure": (
        "faulty", "native_deliver", "deliver_exit_1", {}, FAILS,
        {"has": ["setup recvr", "deliver recvr senderid"], "lacks": ["stop recvr"]}),
    "cleanup_runs_after_pass": (
        "faulty", "native_deliver", "", {}, PASSES,
        {"has": ["setup recvr", "deliver recvr senderid", "stop recvr"], "lacks": []}),
    "missing_tool_run_check": (
        "missing", "native_setup", "", {}, FAILS, {}),
    "missing_tool_background_start": (
        "missing", "native_poll_and_deliver", "", {}, FAILS, {}),
    "missing_tool_plain_run": (
        "missing", "native_reply", "", {}, FAILS, {}),
}

HEADER = re.compile(r"\nthread '(?P<name>[^']*)' \((?P<tid>\d+)\) panicked at "
                    r"(?P<file>[^\n]*):(?P<line>\d+):(?P<col>\d+):\n")
BACKTRACE_NOTE = re.compile(r"note: run with `[^`\n]+=1` environment variable to display a "
                            r"backtrace\n\Z")


class CheckFailed(Exception):
    pass


def require(condition, text):
    if not condition:
        raise CheckFailed(text)


def processes_with_marker(marker):
    """Live (non-zombie) processes whose environment mentions `marker`."""
    found = []
    if not os.path.isdir("/proc"):
        return found
    needle = marker.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle not in f.read():
                    continue
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if state != b"Z":
            found.append(f"{entry}: {cmdline}")
    return found


def windows_path(path):
    """The path by which a Windows program under Wine names a Linux file (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\") if path.startswith("/") else path


class Platform:
    """How the programs of the build under test are started, and what their paths look like."""

    def __init__(self, args):
        self.windows = args.windows
        self.emulator = [args.emulator] if args.emulator else []
        self.launcher = args.launcher

    def path(self, path):
        return windows_path(path) if self.windows else path

    def texts(self):
        return PLATFORM_TEXTS["windows" if self.windows else "linux"]

    def command(self, program, args, suite_tmp, settings):
        """The command line of a run of `program`, with the suite's `settings` (variables,
        their values in the program's own path spelling) given through the launcher on
        Windows."""
        if not self.windows:
            return [program] + args
        tmp = windows_path(suite_tmp)
        variables = [f"TMP={tmp}", f"TEMP={tmp}"] + [f"{k}={v}" for k, v in settings.items()]
        return self.emulator + [self.launcher] + variables + ["--", windows_path(program)] + args

    def environment(self, suite_tmp, settings):
        """The variables set in the environment of the command line above."""
        # Wine keeps its server's socket under TMPDIR: a Windows build leaves it alone.
        return {} if self.windows else dict(settings, TMPDIR=suite_tmp)


def run_suite(platform, program, args, env_changes, settings):
    """Runs the suite in a fresh temporary directory and checks that nothing is left. The
    suite's `settings` reach it, and the processes it starts, as environment variables."""
    workdir = tempfile.mkdtemp(prefix="native_corvel_check_")
    try:
        suite_tmp = os.path.join(workdir, "tmp")
        os.mkdir(suite_tmp)
        log = os.path.join(workdir, "invocations.log")
        env = dict(os.environ)
        for name in SETTING_NAMES:
            env.pop(name, None)  # the run has the settings it is given and no others
        env.update(platform.environment(suite_tmp, settings))
        env["CORVEL_FAULT_LOG"] = platform.path(log)
        for key, value in env_changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        proc = subprocess.run(platform.command(program, args, suite_tmp, settings), env=env,
                              capture_output=True, timeout=RUN_TIMEOUT_SECONDS)
        output = proc.stdout.decode("utf-8")
        if platform.windows:
            # The launcher waited for the leftovers and named them (see Platform.command).
            leftovers = [line for line in proc.stderr.decode(errors="replace").splitlines()
                         if line.startswith(WATCH_RUN_LEFTOVER)]
        else:
            deadline = time.monotonic() + LEFTOVER_GRACE_SECONDS
            leftovers = processes_with_marker(suite_tmp)
            while leftovers and time.monotonic() < deadline:
                time.sleep(0.1)
                leftovers = processes_with_marker(suite_tmp)
        remaining = sorted(os.listdir(suite_tmp))
        invocations = []
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                invocations = f.read().splitlines()
        return proc.returncode, output, proc.stderr.decode(errors="replace"), leftovers, \
            remaining, invocations
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def check_clean(leftovers, remaining):
    require(not leftovers, "tool processes outlived the run:\n  " + "\n  ".join(leftovers))
    require(not remaining, "left in the temporary directory: " + ", ".join(remaining))


def masked_message(message, tool, texts):
    """The message as its expected file holds it: the tool's path, the platform's texts and
    control characters masked (see the module's text)."""
    message = message.replace(tool, "TOOL")
    for placeholder, pattern in texts.items():
        message = re.sub(pattern, placeholder, message, flags=re.M)
    return "".join(c if c == "\n" or (" " <= c != "\x7f") else f"<U+{ord(c):04X}>"
                   for c in message)


def read_text(path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def check_golden(actual, expected_dir, name):
    """The golden-file workflow of runner/test/support/golden.h: compares `actual` with the
    file expected_dir/name; a mismatch writes name.received beside it and fails with a unified
    diff, or with UPDATE_GOLDEN=1 replaces the expected file. A match removes a stale
    name.received."""
    expected_path = os.path.join(expected_dir, name)
    received_path = expected_path + ".received"
    expected = read_text(expected_path)
    if actual == expected:
        if os.path.exists(received_path):
            os.remove(received_path)
        return
    if os.environ.get("UPDATE_GOLDEN") == "1":
        write_text(expected_path, actual)
        if os.path.exists(received_path):
            os.remove(received_path)
        print(f"updated {expected_path}")
        return
    write_text(received_path, actual)
    shown = os.path.join(os.path.basename(expected_dir), name)
    diff = "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        shown, shown + ".received"))
    raise CheckFailed(f"the failure message differs from {expected_path}; it is in "
                      f"{received_path} (UPDATE_GOLDEN=1 accepts it)\n{diff}")


def failure_message(output, name):
    marker = f"---- {name} stdout ----\n"
    start = output.find(marker)
    require(start >= 0, f"no failure section for {name}")
    rest = output[start + len(marker):]
    ends = [i for i in (rest.find("\n---- "), rest.find("\n\nfailures:\n")) if i >= 0]
    require(ends, f"the failure section of {name} does not end")
    captured = rest[:min(ends)]
    captured = BACKTRACE_NOTE.sub("", captured)
    header = HEADER.match(captured)
    require(header is not None, f"no failure report in the section of {name}: {captured!r}")
    require(header["name"] == name, f"report names thread {header['name']!r}, not {name!r}")
    require(header["file"].replace("\\", "/") == "tests/native_corvel.cpp",
            f"report names source file {header['file']!r}")
    require(captured.endswith("\n"), f"report does not end with a newline: {captured!r}")
    return captured[header.end():]


def suite_settings(tool_kind, args):
    """The suite's settings for a run with the injector or with the tool that does not exist."""
    if tool_kind == "faulty":
        return {"NATIVE_CORVEL_TOOL": args.fault_tool,
                "NATIVE_CORVEL_SAFETY_LIMIT": FAULT_SAFETY_LIMIT_SECONDS}
    return {"NATIVE_CORVEL_TOOL": args.missing_tool}


def check_case(args, platform, name):
    tool_kind, test, fault, extra_env, expect, log_expect = CASES[name]
    tool = args.fault_tool if tool_kind == "faulty" else args.missing_tool
    env = {"CORVEL_FAULT": fault, "CORVEL_SESSION_ID": None}
    env.update(extra_env)
    code, output, errors, leftovers, remaining, invocations = run_suite(
        platform, args.suite, [test, "--exact"], env, suite_settings(tool_kind, args))
    try:
        line = re.search(rf"^test {re.escape(test)} \.\.\. (\S+)$", output, re.M)
        require(line is not None, f"no result line for {test}")
        require(line[1] == expect["outcome"], f"{test} ended {line[1]}, not {expect['outcome']}")
        if expect["outcome"] == "FAILED":
            require(code == 101, f"exit status {code}, not 101")
            message = masked_message(failure_message(output, test), tool, platform.texts())
            check_golden(message, args.expected_dir, f"{name}.txt")
        elif "\nrunning 1 test\n" in output:
            require(code == 0, f"exit status {code}, not 0")
        for wanted in log_expect.get("has", []):
            require(wanted in invocations, f"the tool was not run as: {wanted}")
        for unwanted in log_expect.get("lacks", []):
            require(unwanted not in invocations, f"the tool was run as: {unwanted}")
        check_clean(leftovers, remaining)
    except CheckFailed:
        sys.stderr.write(f"--- suite output ---\n{output}\n--- suite errors ---\n{errors}\n"
                         f"--- tool runs ---\n" + "\n".join(invocations) + "\n")
        raise


def link_fault_tool(args):
    """Puts the injector where the faulty suite starts it, and under the slashed spelling."""
    if not args.fault_tool or not args.fault_tool_binary:
        return
    slashed = args.fault_tool.replace("\\", "/")
    for link in (args.fault_tool, slashed):
        os.makedirs(os.path.dirname(link), exist_ok=True)
        if os.path.realpath(link) == os.path.realpath(args.fault_tool_binary):
            continue
        temporary = f"{link}.{os.getpid()}"
        os.symlink(args.fault_tool_binary, temporary)
        os.replace(temporary, link)


def check_whole(platform, suite, settings):
    code, output, errors, leftovers, remaining, _ = run_suite(platform, suite, [],
                                                              {"CORVEL_FAULT": ""}, settings)
    try:
        require(code == 0, f"exit status {code}, not 0")
        # Every test of the registry runs and passes: as many passed as the run announced,
        # none filtered out (the suite's own static_assert fixes how many there are).
        running = re.search(r"^running (\d+) tests?$", output, re.M)
        require(running is not None, "no 'running N tests' line")
        require(re.search(rf"^test result: ok\. {running[1]} passed; 0 failed; 0 ignored; "
                          r"0 measured; 0 filtered out;", output, re.M),
                f"no summary with {running[1]} passed and none filtered out")
        check_clean(leftovers, remaining)
    except CheckFailed:
        sys.stderr.write(f"--- suite output ---\n{output}\n--- suite errors ---\n{errors}\n")
        raise


def check_case_list():
    """fault_cases.cmake lists the names of CASES in the same order."""
    match = CASE_LIST.search(read_text(CASE_LIST_FILE))
    require(match is not None, f"no NATIVE_CORVEL_FAULT_CASES list in {CASE_LIST_FILE}")
    listed = re.sub(r"#[^\n]*", "", match["names"]).split()
    if listed == list(CASES):
        return
    missing = [name for name in CASES if name not in listed]
    extra = [name for name in listed if name not in CASES]
    problems = ([f"lacks {' '.join(missing)}"] if missing else []) + \
        ([f"has {' '.join(extra)}, which CASES lacks"] if extra else [])
    raise CheckFailed(f"{CASE_LIST_FILE} must list the names of fault_check.py's CASES in their "
                      f"order; it " + ("; it ".join(problems) or "lists them in another order"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list-cases", action="store_true")
    parser.add_argument("--whole")
    parser.add_argument("--whole-with-fault-tool", action="store_true")
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--suite")
    parser.add_argument("--fault-tool")
    parser.add_argument("--missing-tool")
    parser.add_argument("--expected-dir")
    parser.add_argument("--fault-tool-binary")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--emulator")
    parser.add_argument("--launcher")
    args = parser.parse_args()
    platform = Platform(args)
    try:
        check_case_list()
        link_fault_tool(args)
        if args.list_cases:
            print("\n".join(CASES))
        elif args.whole:
            check_whole(platform, args.whole, {})
        elif args.whole_with_fault_tool:
            check_whole(platform, args.suite, suite_settings("faulty", args))
        elif args.case:
            check_case(args, platform, args.case)
        else:
            parser.error("give --list-cases, --whole, --whole-with-fault-tool or --case")
    except CheckFailed as failure:
        sys.stderr.write(f"FAILED: {failure}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
