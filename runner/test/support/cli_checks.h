// The checks of a runner program's command line seen from outside: each runs its table of
// cases against `program` as a child process and reports every mismatch (non-fatal, with the
// words of the case), so that the runner's fixture program and a real suite built on the
// runner are held to the same cases. Part of the runner_cli_checks library.
#pragma once

#include "support/cli_program.h"

namespace runner_test {

// --help and -h, even among other words, print the whole help text and succeed.
void expect_help(const CliProgram& program);

// Words the runner rejects print one error line, nothing on the standard output, exit 101.
void expect_rejections(const CliProgram& program);

// --list with filters, quiet and terse formats and the ignored modes lists the selected names.
void expect_listings(const CliProgram& program);

// --list with --logfile warns of the deprecated option and logs each listed entry.
void expect_logfile_listing(const CliProgram& program);

// Filters, --exact, --skip and the ignored modes run and count the selected tests.
void expect_filtered_runs(const CliProgram& program);

}  // namespace runner_test
