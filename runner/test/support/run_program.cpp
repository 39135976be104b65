/*
 * Runs a program through the subprocess library and reduces the outcome to an exit code and two
 * texts. Spawn errors, communication errors, a timeout and a failed read each become a
 * runtime_error naming the program, so a returned result means that the run ended and its output
 * was read.
 */
#include "support/run_program.h"

#include <stdexcept>

#include "subprocess/subprocess.h"

namespace runner_test {
namespace {

// Long enough for any program of these tests under an emulator; only a hung child meets it.
constexpr std::chrono::minutes RUN_LIMIT{5};

}  // namespace

ProgramResult run_program(const ProgramSpec& spec) {
  // Checked first because front() and begin() + 1 below need at least one element.
  if (spec.argv.empty()) throw std::invalid_argument("run_program needs the program's path");
  subprocess::SpawnSpec child_spec;
  child_spec.program = spec.argv.front();
  child_spec.args.assign(spec.argv.begin() + 1, spec.argv.end());
  for (const auto& [name, value] : spec.env) child_spec.env.push_back({name, value});
  auto spawned = subprocess::Child::spawn(child_spec);
  if (auto* error = std::get_if<subprocess::OsError>(&spawned))
    throw std::runtime_error("cannot start " + child_spec.program + ": " +
                             subprocess::error_display(*error));
  auto& child = std::get<subprocess::Child>(spawned);
  // The deadline is a fixed point in time, so output from the child does not extend it.
  subprocess::Communicated done = subprocess::communicate(
      child, spec.stdin_bytes, std::chrono::steady_clock::now() + RUN_LIMIT);
  if (auto* error = std::get_if<subprocess::OsError>(&done))
    throw std::runtime_error("cannot run " + child_spec.program + ": " +
                             subprocess::error_display(*error));
  if (std::holds_alternative<subprocess::TimedOut>(done))
    throw std::runtime_error(child_spec.program + " did not finish within the limit");
  auto& finished = std::get<subprocess::Finished>(done);
  // Partial output must not reach a comparison as if it were complete.
  if (finished.read_error)
    throw std::runtime_error("cannot read the output of " + child_spec.program + ": " +
                             subprocess::error_display(*finished.read_error));
  return {finished.status.code.value_or(-1), std::move(finished.out), std::move(finished.err)};
}

}  // namespace runner_test
