// Frames from RtlCaptureStackBackTrace, function starts from the unwind tables every x64 image
// carries, modules from the loader. Names come from the module file's COFF symbol table, which
// MinGW's linker keeps unless told to strip, else from dbghelp: it reads MSVC's debug
// information and the system libraries' exports, but not MinGW's symbols. dbghelp is loaded at
// run time, so that programs need not link it.
#include <windows.h>
// After windows.h, whose types it uses.
#include <dbghelp.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "base/wide_text.h"
#include "platform/backtrace.h"

namespace runner {
namespace {

// The functions named in the COFF symbol table of one image file, by their relative virtual
// addresses (RVA).
class CoffFunctions {
 public:
  // The functions of the file at `path`, or nullptr when it has no symbol table.
  static std::unique_ptr<const CoffFunctions> load(const std::wstring& path);

  // The name of the function that starts at `rva`, or "".
  std::string name_at(DWORD rva) const {
    auto found = names_.find(rva);
    return found == names_.end() ? "" : found->second;
  }

 private:
  std::map<DWORD, std::string> names_;
};

// One record of the table, as the file lays it out (18 bytes, unaligned).
struct CoffSymbol {
  char name[8];   // the name, or four zero bytes and the name's offset in the string table
  DWORD value;    // for a function: its offset in its section
  SHORT section;  // 1-based; zero or less for symbols that are not in a section
  WORD type;
  BYTE storage_class;
  BYTE aux_count;  // records of extra detail that follow this one
};
constexpr std::size_t COFF_SYMBOL_SIZE = 18;
constexpr WORD COFF_FUNCTION_TYPE = 0x20;

CoffSymbol coff_symbol(const char* bytes) {
  CoffSymbol symbol;
  std::memcpy(symbol.name, bytes, 8);
  std::memcpy(&symbol.value, bytes + 8, 4);
  std::memcpy(&symbol.section, bytes + 12, 2);
  std::memcpy(&symbol.type, bytes + 14, 2);
  symbol.storage_class = static_cast<BYTE>(bytes[16]);
  symbol.aux_count = static_cast<BYTE>(bytes[17]);
  return symbol;
}

template <class T>
bool read_at(std::ifstream& in, std::uint64_t offset, T* out, std::size_t count) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
  return static_cast<bool>(in);
}

std::string coff_name(const CoffSymbol& symbol, const std::string& strings) {
  DWORD zeroes = 0, offset = 0;
  std::memcpy(&zeroes, symbol.name, 4);
  std::memcpy(&offset, symbol.name + 4, 4);
  if (zeroes != 0) return std::string(symbol.name, strnlen(symbol.name, 8));
  return offset < strings.size() ? std::string(strings.c_str() + offset) : "";
}

std::unique_ptr<const CoffFunctions> CoffFunctions::load(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  if (!in || !read_at(in, 0, &dos, 1) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !read_at(in, dos.e_lfanew, &signature, 1) || signature != IMAGE_NT_SIGNATURE ||
      !read_at(in, dos.e_lfanew + 4, &header, 1) || header.PointerToSymbolTable == 0)
    return nullptr;
  std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
  std::vector<char> records(std::size_t{header.NumberOfSymbols} * COFF_SYMBOL_SIZE);
  DWORD strings_size = 0;
  const std::uint64_t strings_at = header.PointerToSymbolTable + std::uint64_t{records.size()};
  if (!read_at(in, dos.e_lfanew + 4 + sizeof header + header.SizeOfOptionalHeader, sections.data(),
               sections.size()) ||
      !read_at(in, header.PointerToSymbolTable, records.data(), records.size()) ||
      !read_at(in, strings_at, &strings_size, 1) || strings_size < 4)
    return nullptr;
  std::string strings(strings_size, '\0');
  if (!read_at(in, strings_at, strings.data(), strings.size())) return nullptr;
  strings.push_back('\0');

  auto result = std::make_unique<CoffFunctions>();
  for (std::size_t i = 0; i < header.NumberOfSymbols; ++i) {
    CoffSymbol symbol = coff_symbol(records.data() + i * COFF_SYMBOL_SIZE);
    if (symbol.type == COFF_FUNCTION_TYPE && symbol.section > 0 &&
        static_cast<std::size_t>(symbol.section) <= sections.size()) {
      DWORD rva = sections[symbol.section - 1].VirtualAddress + symbol.value;
      result->names_.try_emplace(rva, coff_name(symbol, strings));
    }
    i += symbol.aux_count;
  }
  return result;
}

// Each module's functions, read once: a run may report many failures. Never destroyed, so
// that a thread still reporting while the process exits finds it intact.
const CoffFunctions* functions_of(const std::wstring& path) {
  static auto* mutex = new std::mutex;
  static auto* tables = new std::map<std::wstring, std::unique_ptr<const CoffFunctions>>;
  std::lock_guard lock(*mutex);
  auto [place, added] = tables->try_emplace(path);
  if (added) place->second = CoffFunctions::load(path);
  return place->second.get();
}

// A procedure of a library loaded at run time, as the function type it has.
template <class Function>
Function procedure(HMODULE library, const char* name) {
  // Through the one function pointer type that GCC accepts as a stand-in for any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// dbghelp, loaded on first use and set up for this process. Its functions are not
// thread-safe: callers hold `mutex`.
class SymbolLookup {
 public:
  static SymbolLookup& instance() {
    // Never destroyed, so that a thread still reporting while the process exits finds it.
    static auto* lookup = new SymbolLookup;
    return *lookup;
  }

  // The name of the function that holds `address`, or "" when dbghelp cannot tell.
  std::string name_at(std::uintptr_t address) {
    std::lock_guard lock(mutex_);
    if (from_address_ == nullptr) return "";
    // SYMBOL_INFO ends in the first character of the name; the buffer holds the rest.
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + MAX_SYM_NAME] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = MAX_SYM_NAME;
    DWORD64 displacement = 0;
    if (!from_address_(GetCurrentProcess(), address, &displacement, symbol)) return "";
    return std::string(symbol->Name, symbol->NameLen < MAX_SYM_NAME ? symbol->NameLen : 0);
  }

 private:
  using SetOptions = DWORD(WINAPI*)(DWORD);
  using Initialize = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
  using FromAddress = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);

  SymbolLookup() {
    HMODULE library = LoadLibraryW(L"dbghelp.dll");
    if (library == nullptr) return;
    auto set_options = procedure<SetOptions>(library, "SymSetOptions");
    auto initialize = procedure<Initialize>(library, "SymInitialize");
    auto from_address = procedure<FromAddress>(library, "SymFromAddr");
    if (set_options == nullptr || initialize == nullptr || from_address == nullptr) return;
    set_options(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    // TRUE: the modules already loaded are registered now, and symbols read when needed.
    if (initialize(GetCurrentProcess(), nullptr, TRUE)) from_address_ = from_address;
  }

  std::mutex mutex_;
  FromAddress from_address_ = nullptr;
};

std::wstring module_path(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return L"";
    if (size < path.size()) return path.substr(0, size);
    path.resize(path.size() * 2);
  }
}

StackFrame frame_at(std::uintptr_t address) {
  StackFrame frame;
  frame.address = address;
  // A return address may lie just past its function's end (after a call that does not
  // return), so the function is the one holding the byte before it.
  const std::uintptr_t inside = address - 1;
  DWORD64 image_base = 0;
  if (const RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(inside, &image_base, nullptr))
    frame.function = static_cast<std::uintptr_t>(image_base + entry->BeginAddress);
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(inside), &module)) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(module);
    const std::wstring path = module_path(module);
    frame.module = base::utf8_from_wide(std::filesystem::path(path).filename().wstring());
    frame.module_offset = address - base;
    const CoffFunctions* functions = path.empty() ? nullptr : functions_of(path);
    // Only a symbol at the very start of the unwind table's function: the table has no sizes,
    // and the nearest symbol before an address may belong to another function.
    if (functions != nullptr && frame.function >= base)
      frame.symbol = functions->name_at(static_cast<DWORD>(frame.function - base));
  }
  if (frame.symbol.empty()) frame.symbol = SymbolLookup::instance().name_at(inside);
  return frame;
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  // Older systems take at most 62 frames in one call.
  constexpr std::size_t MOST_AT_ONCE = 62;
  std::vector<void*> addresses(max_frames < MOST_AT_ONCE ? max_frames : MOST_AT_ONCE);
  USHORT count =
      RtlCaptureStackBackTrace(0, static_cast<DWORD>(addresses.size()), addresses.data(), nullptr);
  std::vector<StackFrame> frames;
  // A null return address ends the stack; some unwinders go on past it with garbage.
  for (USHORT i = 0; i < count && addresses[i] != nullptr; ++i)
    frames.push_back(frame_at(reinterpret_cast<std::uintptr_t>(addresses[i])));
  return frames;
}

}  // namespace runner
