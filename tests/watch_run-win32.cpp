// Runs a program with environment variables set, on the same standard streams, ends with its
// exit value, and reports on standard error every process it left running:
//   watch_run NAME=VALUE... -- PROGRAM ARGS...
// The fault checks start a Windows build of the suite through this under Wine: a Windows
// program's TMP and TEMP come from the Wine prefix, not from the Linux environment, and the
// Windows environment of a process cannot be seen from Linux, so leftovers are found here, as
// the members of a Job object that holds this program and everything started below it. What is
// left is ended when this program ends.
#include <windows.h>

#include <subprocess/subprocess.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace subprocess;
using namespace std::chrono_literals;

// How long the processes that the program started may take to end after it.
constexpr auto LEFTOVER_GRACE = 5s;

std::vector<DWORD> job_members(HANDLE job) {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[255];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 256;
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
    return {};
  }
  std::vector<DWORD> members;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
    const auto pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
    if (pid != GetCurrentProcessId()) members.push_back(pid);
  }
  return members;
}

std::string image_name(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return "?";
  char name[MAX_PATH];
  DWORD size = MAX_PATH;
  std::string result = QueryFullProcessImageNameA(process, 0, name, &size) ? name : "?";
  CloseHandle(process);
  return result;
}

void report_leftovers(HANDLE job) {
  const auto deadline = std::chrono::steady_clock::now() + LEFTOVER_GRACE;
  std::vector<DWORD> members = job_members(job);
  while (!members.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    members = job_members(job);
  }
  for (DWORD pid : members) {
    std::cerr << "watch_run: left running: " << pid << ": " << image_name(pid) << "\n";
  }
}

// A job around this program and everything started below it, ended when this program ends.
HANDLE join_new_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr ||
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
      !AssignProcessToJobObject(job, GetCurrentProcess())) {
    std::cerr << "watch_run: cannot make a job: " << error_description(last_os_error()) << "\n";
    std::exit(125);
  }
  return job;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = utf8_arguments(argc, argv);
  const auto separator = std::find(args.begin(), args.end(), "--");
  if (separator == args.end() || separator + 1 == args.end()) {
    std::cerr << "usage: watch_run NAME=VALUE... -- PROGRAM ARGS...\n";
    return 64;
  }
  SpawnSpec spec{*(separator + 1),
                 {separator + 2, args.end()},
                 {},
                 Stdio::inherit,
                 Stdio::inherit,
                 Stdio::inherit,
                 false};
  for (auto it = args.begin() + 1; it != separator; ++it) {
    const std::size_t equals = it->find('=');
    if (equals == std::string::npos) {
      std::cerr << "watch_run: expected NAME=VALUE, got " << *it << "\n";
      return 64;
    }
    spec.env.push_back({it->substr(0, equals), it->substr(equals + 1)});
  }
  HANDLE job = join_new_job();
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) {
    std::cerr << "watch_run: cannot run " << spec.program << ": " << error_description(*error)
              << "\n";
    return 127;
  }
  auto waited = std::get<Child>(spawned).wait_until(std::chrono::steady_clock::time_point::max());
  report_leftovers(job);
  if (auto* status = std::get_if<std::optional<ExitStatus>>(&waited); status && *status) {
    return (*status)->code.value_or(127);
  }
  return 127;
}
