#!/usr/bin/env python3
"""Writes the side-by-side programs of the four frameworks and the CMake project that builds them.

    gen.py OUT_DIR --trivial N --big N --work N --iso N --suite FILESxTESTS
           --work-iterations K --runner-prefix DIR [--frameworks runner,gtest,...]

Every framework gets the same programs (test I of file F is named fF::tI, fF.tI for GoogleTest):
  trivial  N empty tests          (files 0 .. N/200-1 of the trivial set)
  big      the trivial set grown to BIG tests: the same objects and more, so the N-test program
           costs no compilation of its own
  work     N tests that each run the same calibrated loop (work.h)
  iso      the runner only: the first ISO trivial tests, for its isolated mode
  include  a file that includes the framework's header (compiled, never linked)
  suite    FILES files of TESTS tests each with two kinds of fatal check (compiled, never linked)
A file is rewritten only when its text changes, so the build stays cached between runs.
"""
import argparse
import os
import sys

PER_FILE = 200  # tests per file: larger files cost the peers' compilers more than in proportion

HEADERS = {
    "runner": "#include <runner/test.h>\n",
    "gtest": "#include <gtest/gtest.h>\n",
    "catch2": "#include <catch2/catch.hpp>\n",
    "doctest": "#include <doctest/doctest.h>\n",
}


def test_block(fw, f, first, count, body):
    """The tests first .. first+count-1 of file f, each with body(i) (a statement list)."""
    if isinstance(body, str):
        text = body
        body = lambda i: text
    lines = []
    if fw == "runner":
        lines.append(f"namespace f{f} {{\n")
        for i in range(first, first + count):
            lines.append(f"RUNNER_TEST(t{i}) {{{body(i)}}}\n")
        lines.append(f"}}  // namespace f{f}\n")
    elif fw == "gtest":
        for i in range(first, first + count):
            lines.append(f"TEST(f{f}, t{i}) {{{body(i)}}}\n")
    else:
        for i in range(first, first + count):
            lines.append(f'TEST_CASE("f{f}::t{i}") {{{body(i)}}}\n')
    return "".join(lines)


def suite_body(fw, i):
    checks = {
        "runner": ("RUNNER_CHECK({})", "runner::check_eq({}, {})"),
        "gtest": ("ASSERT_TRUE({})", "ASSERT_EQ({}, {})"),
        "catch2": ("REQUIRE({})", "REQUIRE({} == {})"),
        "doctest": ("REQUIRE({})", "REQUIRE_EQ({}, {})"),
    }
    boolean, equal = checks[fw]
    casex = '"casex"'
    return (
        f"\n  int values[3] = {{{i}, {i} + 1, {i} + 2}};\n"
        f"  {boolean.format('values[0] + 1 == values[1]')};\n"
        f"  {equal.format('values[2] - values[0]', '2')};\n"
        '  std::string text = "case";\n'
        "  text += 'x';\n"
        f"  {equal.format('text', casex)};\n"
    )


class Writer:
    def __init__(self, out):
        self.out = out
        self.written = 0

    def put(self, rel, text):
        """Writes OUT/rel unless it already holds `text` (a changed file goes in whole)."""
        path = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    return path
        except FileNotFoundError:
            pass
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".tmp", path)
        self.written += 1
        return path


def files_for(count):
    return [(f, min(PER_FILE, count - f * PER_FILE)) for f in range((count + PER_FILE - 1) // PER_FILE)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--trivial", type=int, required=True)
    p.add_argument("--big", type=int, required=True)
    p.add_argument("--work", type=int, required=True)
    p.add_argument("--iso", type=int, required=True)
    p.add_argument("--suite", required=True)
    p.add_argument("--work-iterations", type=int, required=True)
    p.add_argument("--runner-prefix", required=True)
    p.add_argument("--frameworks", default="runner,gtest,catch2,doctest")
    a = p.parse_args()
    frameworks = a.frameworks.split(",")
    suite_files, suite_tests = (int(x) for x in a.suite.split("x"))
    if a.big < a.trivial or a.trivial % PER_FILE or a.big % PER_FILE or a.iso > PER_FILE:
        sys.exit(f"gen.py: trivial and big must be multiples of {PER_FILE} (big >= trivial), "
                 f"iso at most {PER_FILE}")
    w = Writer(a.out)

    w.put("common/work.h",
          "// The same work in every framework's work tests: a loop calibrated to about 20 us.\n"
          "#pragma once\n"
          "inline void bench_work() {\n"
          "  volatile unsigned long sum = 0;\n"
          f"  for (unsigned long i = 0; i < {a.work_iterations}ul; ++i) sum = sum + i;\n"
          "}\n")

    cmake = [
        "cmake_minimum_required(VERSION 3.25)\n",
        "project(peers LANGUAGES CXX)\n",
        "set(CMAKE_CXX_STANDARD 20)\nset(CMAKE_CXX_STANDARD_REQUIRED ON)\n",
        "set(CMAKE_CXX_EXTENSIONS OFF)\n",
        'set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")\n',
        "find_package(Threads REQUIRED)\n",
    ]
    trivial_files = files_for(a.trivial)
    big_files = files_for(a.big)
    work_files = files_for(a.work)
    for fw in frameworks:
        head = HEADERS[fw]
        srcs = {"small": [], "more": [], "work": []}
        for f, n in big_files:
            rel = f"{fw}/trivial_{f}.cpp"
            w.put(rel, head + test_block(fw, f, f * PER_FILE, n, ""))
            srcs["small" if f < len(trivial_files) else "more"].append(rel)
        for f, n in work_files:
            rel = f"{fw}/work_{f}.cpp"
            w.put(rel, '#include "work.h"\n' + head +
                  test_block(fw, f, f * PER_FILE, n, " bench_work(); "))
            srcs["work"].append(rel)
        w.put(f"{fw}/include_only.cpp", head)
        for f in range(suite_files):
            w.put(f"{fw}/suite_{f}.cpp", "#include <string>\n\n" + head + "\n" +
                  test_block(fw, f, f * suite_tests, suite_tests, lambda i: suite_body(fw, i)))
        # Each framework's usual main: the runner's and GoogleTest's ready-made ones, Catch2's and
        # doctest's macros in a file of their own.
        mains = []
        if fw == "runner":
            cmake.append(f'find_package(runner CONFIG REQUIRED PATHS "{a.runner_prefix}" '
                         "NO_DEFAULT_PATH)\n")
            libs = "runner::main"
        elif fw == "gtest":
            cmake.append("find_package(GTest REQUIRED)\n")
            libs = "GTest::gtest_main"
        elif fw == "catch2":
            mains.append(w.put("catch2/main.cpp", "#define CATCH_CONFIG_MAIN\n" + head))
            libs = "Threads::Threads"
        else:
            mains.append(w.put("doctest/main.cpp", "#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n" + head))
            libs = "Threads::Threads"
        main_src = ""
        if mains:
            cmake.append(f'add_library({fw}_mainobj OBJECT "{mains[0]}")\n')
            main_src = f"$<TARGET_OBJECTS:{fw}_mainobj>"
        for lib, key in ((f"{fw}_small", "small"), (f"{fw}_more", "more"), (f"{fw}_workobj", "work")):
            if srcs[key]:
                cmake.append(f"add_library({lib} OBJECT " + " ".join(srcs[key]) + ")\n")
                if fw == "runner":
                    cmake.append(f"target_link_libraries({lib} PRIVATE runner::runner)\n")
                elif fw == "gtest":
                    cmake.append(f"target_link_libraries({lib} PRIVATE GTest::gtest)\n")
                if key == "work":
                    cmake.append(f'target_include_directories({lib} PRIVATE "{a.out}/common")\n')
        more = f" $<TARGET_OBJECTS:{fw}_more>" if srcs["more"] else ""
        programs = [(f"{fw}_trivial", f"$<TARGET_OBJECTS:{fw}_small>"),
                    (f"{fw}_big", f"$<TARGET_OBJECTS:{fw}_small>{more}"),
                    (f"{fw}_work", f"$<TARGET_OBJECTS:{fw}_workobj>")]
        for name, objs in programs:
            cmake.append(f"add_executable({name} {objs} {main_src})\n")
            cmake.append(f"target_link_libraries({name} PRIVATE {libs})\n")
        if fw == "runner":
            rel = w.put("runner/iso.cpp", head + test_block("runner", 0, 0, a.iso, ""))
            cmake.append(f'add_executable(runner_iso "{rel}")\n')
            cmake.append("target_link_libraries(runner_iso PRIVATE runner::main)\n")
    w.put("CMakeLists.txt", "".join(cmake))
    print(f"gen.py: {w.written} file(s) written in {a.out}")


if __name__ == "__main__":
    main()
