// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "base/long_path.h"
#include "base/utf8_path.h"
#include "base/wide_text.h"
#include "subprocess/subprocess.h"

namespace subprocess {
namespace {

using Clock = std::chrono::steady_clock;
using base::utf8_from_wide;
using base::wide_from_utf8;

HANDLE handle_of(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

NativeHandle native(HANDLE handle) {
  return reinterpret_cast<NativeHandle>(handle);
}

// Milliseconds to wait for `deadline`, rounded up so that a wake-up is never early.
DWORD millis_until(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return INFINITE;
  auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::min<long long>(ms, 60'000));
}

// One command-line word as the C runtime's parser reads it back: quotes only where needed,
// backslashes doubled only where they precede a quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are escaped, and so is the quote; elsewhere they are literal.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // they precede the closing quote
  line += L'"';
}

std::wstring command_line(const SpawnSpec& spec) {
  // The program word is read without escapes, up to the next quote; a path holds no quote.
  std::wstring line = L"\"" + wide_from_utf8(spec.program) + L"\"";
  for (const std::string& arg : spec.args) {
    line += L' ';
    append_quoted(line, wide_from_utf8(arg));
  }
  return line;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The name of "NAME=value"; entries such as "=C:=C:\dir" keep their leading '='.
std::wstring_view name_of(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

// The parent's environment with the changes applied, as a sorted, double-null-terminated block.
std::wstring environment_block(const std::vector<EnvChange>& changes) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const EnvChange& change : changes) {
    const std::wstring name = wide_from_utf8(change.name);
    std::erase_if(entries, [&](const std::wstring& e) { return same_name(name_of(e), name); });
    if (change.value) entries.push_back(name + L"=" + wide_from_utf8(*change.value));
  }
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::wstring result;
  for (const std::wstring& entry : entries) result += entry + L'\0';
  result += L'\0';
  return result;
}

// The parent's and the child's ends of one standard stream. Only the child's end may be
// inherited, and only by the one child it is listed for.
struct StreamEnds {
  HANDLE parent = nullptr;
  HANDLE child = nullptr;
};

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// An inheritable copy of the parent's own standard stream, or of the null device when the
// parent has none.
HANDLE inherited_stream(DWORD which, bool child_reads) {
  HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own != nullptr && own != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

std::optional<OsError> open_stream(Stdio mode, DWORD which, bool child_reads, StreamEnds& ends) {
  if (mode == Stdio::inherit) {
    ends.child = inherited_stream(which, child_reads);
    if (ends.child == INVALID_HANDLE_VALUE) ends.child = nullptr;
    return ends.child == nullptr ? std::optional(last_os_error()) : std::nullopt;
  }
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, 1 << 16)) return last_os_error();
  ends = child_reads ? StreamEnds{write_end, read_end} : StreamEnds{read_end, write_end};
  SetHandleInformation(ends.child, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return std::nullopt;
}

void close_all(StreamEnds (&ends)[3], bool parent_too) {
  for (StreamEnds& e : ends) {
    close_handle(e.child);
    if (parent_too) close_handle(e.parent);
  }
}

// A job that ends every process in it when its last handle closes, so that nothing a child
// started outlives the parent process.
HANDLE make_kill_on_close_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// Jobs of children that were released while still running: kept open until the process ends,
// so that a released child keeps running now and still ends with its parent.
void keep_until_exit(HANDLE job) {
  static std::mutex mutex;
  static std::vector<HANDLE>* kept = new std::vector<HANDLE>();  // never freed on purpose
  std::lock_guard lock(mutex);
  kept->push_back(job);
}

// A program name that CreateProcessW takes when the path is longer than MAX_PATH (a test program
// deep in a build tree starts its own children in the isolated mode): the "\\?\" form, or,
// where the system's loader stops at MAX_PATH even so (as Wine's does), the short form of the
// same path when it has one.
std::wstring reachable_program_name(const std::string& program) {
  const std::wstring full = base::long_path(base::path_from_utf8(program)).wstring();
  const DWORD size = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (size == 0) return full;
  std::wstring shorter(size, L'\0');
  const DWORD length = GetShortPathNameW(full.c_str(), shorter.data(), size);
  if (length == 0 || length >= size) return full;
  shorter.resize(length);
  const std::wstring_view prefix = L"\\\\?\\";
  if (shorter.starts_with(prefix) && shorter.size() - prefix.size() < MAX_PATH &&
      shorter.compare(prefix.size(), 4, L"UNC\\") != 0) {
    shorter.erase(0, prefix.size());
  }
  return shorter;
}

// Starts the suspended process with exactly the three listed handles inherited.
std::optional<OsError> create_process(const SpawnSpec& spec, HANDLE (&stdio)[3],
                                      PROCESS_INFORMATION& info) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return last_os_error();
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, stdio,
                                 sizeof stdio, nullptr, nullptr)) {
    OsError error = last_os_error();
    DeleteProcThreadAttributeList(attributes);
    return error;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = stdio[0];
  startup.StartupInfo.hStdOutput = stdio[1];
  startup.StartupInfo.hStdError = stdio[2];
  startup.lpAttributeList = attributes;
  std::wstring program = wide_from_utf8(spec.program);
  if (program.size() >= MAX_PATH) program = reachable_program_name(spec.program);
  std::wstring line = command_line(spec);
  std::wstring environment = environment_block(spec.env);
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
  std::optional<OsError> error;
  // Wine now and then refuses a start made while others start with ERROR_INTERNAL_ERROR; a new
  // try succeeds. Every other error is the answer.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                       environment.data(), nullptr, &startup.StartupInfo, &info)) {
      error.reset();
      break;
    }
    error = last_os_error();
    if (error->code != ERROR_INTERNAL_ERROR) break;
    Sleep(10);
  }
  DeleteProcThreadAttributeList(attributes);
  return error;
}

ExitStatus status_of(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return ExitStatus{static_cast<int>(code), 0};  // the 32-bit value, read as signed
}

struct Drained {
  std::string bytes;
  std::optional<OsError> error;
};

Drained drain(Pipe pipe) {
  Drained result;
  char buffer[65536];
  while (true) {
    auto got = pipe.read_some(buffer, sizeof buffer);
    if (auto* error = std::get_if<OsError>(&got)) {
      result.error = *error;
      result.bytes.clear();  // a stream that could not be read counts as empty
      return result;
    }
    if (std::get<std::size_t>(got) == 0) return result;
    result.bytes.append(buffer, std::get<std::size_t>(got));
  }
}

// Writes all bytes to the pipe; a reader that went away ends the writing.
void write_all(const Pipe& pipe, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(handle_of(pipe.native_handle()), bytes.data() + done, chunk, &written,
                   nullptr)) {
      return;
    }
    done += written;
  }
}

// A result computed on a thread of its own, which is always joined rather than only awaited:
// under Wine a process that ends while a finished thread is still on its way out can keep the
// loader lock held by that thread and then never end.
template <typename T>
class Worker {
 public:
  template <typename F>
  explicit Worker(F body) {
    std::packaged_task<T()> task(std::move(body));
    result_ = task.get_future();
    thread_ = std::thread(std::move(task));
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }

  bool ready_by(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return result_.wait(), true;
    return result_.wait_until(deadline) == std::future_status::ready;
  }
  T get() {
    join();
    return result_.get();
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  std::future<T> result_;
  std::thread thread_;
};

}  // namespace

std::variant<std::size_t, OsError> Pipe::read_some(char* buffer, std::size_t size) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  while (true) {
    DWORD got = 0;
    if (ReadFile(handle_of(handle_.get()), buffer, want, &got, nullptr)) {
      if (got > 0) return static_cast<std::size_t>(got);
      continue;  // a zero-byte write on the other end is not the end of the stream
    }
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return last_os_error();
  }
}

Child::~Child() {
  if (process_ == Pipe::CLOSED) return;
  const bool running = std::holds_alternative<StillRunning>(try_wait());
  if (group_ != Pipe::CLOSED) {
    // Closing the job would end the child: a released child that still runs keeps its job open.
    if (running) {
      keep_until_exit(handle_of(group_));
    } else {
      CloseHandle(handle_of(group_));
    }
  }
  CloseHandle(handle_of(process_));
}

std::variant<Child, OsError> Child::spawn(const SpawnSpec& spec) {
  StreamEnds ends[3];
  const Stdio modes[3] = {spec.in, spec.out, spec.err};
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    if (auto error = open_stream(modes[i], which[i], i == 0, ends[i])) {
      close_all(ends, true);
      return *error;
    }
  }
  HANDLE stdio[3] = {ends[0].child, ends[1].child, ends[2].child};
  PROCESS_INFORMATION info{};
  std::optional<OsError> error = create_process(spec, stdio, info);
  close_all(ends, false);
  if (error) {
    close_all(ends, true);
    return *error;
  }
  HANDLE job = spec.own_group ? make_kill_on_close_job() : nullptr;
  if (job != nullptr && !AssignProcessToJobObject(job, info.hProcess)) {
    close_handle(job);  // a job the parent cannot nest in: the child stays in the parent's
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return Child(info.dwProcessId, native(info.hProcess), job ? native(job) : Pipe::CLOSED,
               Pipe(ends[0].parent ? native(ends[0].parent) : Pipe::CLOSED),
               Pipe(ends[1].parent ? native(ends[1].parent) : Pipe::CLOSED),
               Pipe(ends[2].parent ? native(ends[2].parent) : Pipe::CLOSED));
}

TryWaitResult Child::try_wait() {
  if (status_) return *status_;
  switch (WaitForSingleObject(handle_of(process_), 0)) {
    case WAIT_TIMEOUT:
      return StillRunning{};
    case WAIT_OBJECT_0:
      status_ = status_of(handle_of(process_));
      return *status_;
    default:
      return last_os_error();
  }
}

std::variant<std::optional<ExitStatus>, OsError> Child::wait_until(Clock::time_point deadline) {
  while (true) {
    TryWaitResult now = try_wait();
    if (auto* status = std::get_if<ExitStatus>(&now)) return std::optional<ExitStatus>(*status);
    if (auto* error = std::get_if<OsError>(&now)) return *error;
    const DWORD timeout = millis_until(deadline);
    if (timeout == 0) return std::optional<ExitStatus>();
    if (WaitForSingleObject(handle_of(process_), timeout) == WAIT_FAILED) return last_os_error();
  }
}

void Child::end_group() {
  if (group_ != Pipe::CLOSED) TerminateJobObject(handle_of(group_), 1);
}

void Child::kill_and_reap() {
  if (process_ == Pipe::CLOSED || status_) return;
  // The whole job when the child has one: whatever it started goes with it.
  if (group_ != Pipe::CLOSED) TerminateJobObject(handle_of(group_), 1);
  TerminateProcess(handle_of(process_), 1);
  if (WaitForSingleObject(handle_of(process_), INFINITE) == WAIT_OBJECT_0) {
    status_ = status_of(handle_of(process_));
  }
}

bool Child::request_termination(bool) {
  return false;
}

Communicated communicate(Child& child, const std::optional<std::string>& input,
                         Clock::time_point deadline,
                         std::optional<std::chrono::milliseconds> after_exit) {
  Pipe in = child.take_stdin();
  if (!input || input->empty()) in.close();  // nothing to send: the child sees the end at once
  // Starting a thread costs much (more still under Wine): one writes only when there is
  // something to write.
  std::optional<Worker<void>> writer;
  if (in.is_open()) {
    writer.emplace([in = std::move(in), &input]() mutable {
      write_all(in, *input);  // a child that stopped reading is not an error
      in.close();             // now: the task, and with it this lambda, lives as long as the worker
    });
  }
  Worker<Drained> out([pipe = child.take_stdout()]() mutable { return drain(std::move(pipe)); });
  Worker<Drained> err([pipe = child.take_stderr()]() mutable { return drain(std::move(pipe)); });
  if (after_exit) {
    auto ended = child.wait_until(deadline);
    if (auto* error = std::get_if<OsError>(&ended)) return *error;
    const Clock::time_point until = std::min(deadline, Clock::now() + *after_exit);
    if (std::get<std::optional<ExitStatus>>(ended) &&
        !(out.ready_by(until) && err.ready_by(until))) {
      // What the child left behind in its job holds its pipes: ending it closes them.
      child.end_group();
    }
  }
  const bool drained = out.ready_by(deadline) && err.ready_by(deadline);
  auto waited = drained ? child.wait_until(deadline)
                        : std::variant<std::optional<ExitStatus>, OsError>(std::nullopt);
  if (auto* error = std::get_if<OsError>(&waited)) return *error;
  if (!std::get<std::optional<ExitStatus>>(waited)) {
    child.kill_and_reap();  // its pipes close with it, which ends the threads
    return TimedOut{};
  }
  if (writer) writer->get();
  Drained out_bytes = out.get(), err_bytes = err.get();
  return Finished{*std::get<std::optional<ExitStatus>>(waited), std::move(out_bytes.bytes),
                  std::move(err_bytes.bytes), out_bytes.error ? out_bytes.error : err_bytes.error};
}

OsError replace_process(const std::string& program, const std::vector<std::string>& args) {
  SpawnSpec spec{program, args, {}, Stdio::inherit, Stdio::inherit, Stdio::inherit, false};
  auto spawned = Child::spawn(spec);
  if (auto* error = std::get_if<OsError>(&spawned)) return *error;
  auto waited = std::get<Child>(spawned).wait_until(Clock::time_point::max());
  if (auto* error = std::get_if<OsError>(&waited)) return *error;
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(*std::get<std::optional<ExitStatus>>(waited)->code));
}

std::optional<std::string> env_var(std::string_view name) {
  const std::wstring wide_name = wide_from_utf8(name);
  std::wstring value(64, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < value.size()) return utf8_from_wide(std::wstring_view(value.data(), length));
    value.resize(length);
  }
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(utf8_from_wide(words[i]));
  LocalFree(words);
  return result;
}

void binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void die_abruptly() {
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), 0xC0000005);  // an access violation's status
  std::abort();
}

}  // namespace subprocess
