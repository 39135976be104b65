// Frames from glibc's backtrace(), modules from the dynamic linker's list of loaded objects,
// names from each module's own ELF symbol table. That table names every function of a binary
// that is not stripped, static ones too, with no need for the program to export its symbols
// (-rdynamic); dladdr, which sees exported symbols only, names the rest where it can.
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backtrace.h"

namespace runner {
namespace {

// The functions of one ELF file, by their addresses in the file.
class ElfFunctions {
 public:
  // The functions of the file at `path`, or nullptr when it cannot be read or has no symbol
  // table (a stripped binary, a file of another word size).
  static std::unique_ptr<const ElfFunctions> load(const std::string& path);

  // The function whose code holds the file address `address`, or nullptr.
  struct Function {
    ElfW(Addr) start;
    ElfW(Xword) size;
    ElfW(Word) name;  // offset in the string table
  };
  const Function* find(ElfW(Addr) address) const;
  const char* name(const Function& function) const { return names_.c_str() + function.name; }

 private:
  std::vector<Function> functions_;  // sorted by start
  std::string names_;
};

template <class T>
bool read_at(std::ifstream& in, std::uint64_t offset, T* out, std::size_t count) {
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(sizeof(T) * count));
  return static_cast<bool>(in);
}

bool is_own_kind_of_elf(const ElfW(Ehdr) & header) {
  constexpr unsigned char own_class = sizeof(ElfW(Addr)) == 8 ? ELFCLASS64 : ELFCLASS32;
  return std::equal(header.e_ident, header.e_ident + SELFMAG, ELFMAG) &&
         header.e_ident[EI_CLASS] == own_class && header.e_shentsize == sizeof(ElfW(Shdr)) &&
         header.e_shnum != 0;
}

std::unique_ptr<const ElfFunctions> ElfFunctions::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  ElfW(Ehdr) header{};
  if (!in || !read_at(in, 0, &header, 1) || !is_own_kind_of_elf(header)) return nullptr;
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!read_at(in, header.e_shoff, sections.data(), sections.size())) return nullptr;
  auto symtab = std::find_if(sections.begin(), sections.end(),
                             [](const ElfW(Shdr) & s) { return s.sh_type == SHT_SYMTAB; });
  if (symtab == sections.end() || symtab->sh_link >= sections.size()) return nullptr;
  const ElfW(Shdr)& strtab = sections[symtab->sh_link];

  auto result = std::make_unique<ElfFunctions>();
  result->names_.resize(strtab.sh_size);
  std::vector<ElfW(Sym)> symbols(symtab->sh_size / sizeof(ElfW(Sym)));
  if (!read_at(in, strtab.sh_offset, result->names_.data(), result->names_.size()) ||
      !read_at(in, symtab->sh_offset, symbols.data(), symbols.size()))
    return nullptr;
  // ELF64_ST_TYPE reads the symbol type of either word size.
  for (const ElfW(Sym) & symbol : symbols) {
    if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
        symbol.st_value != 0 && symbol.st_name < result->names_.size())
      result->functions_.push_back({symbol.st_value, symbol.st_size, symbol.st_name});
  }
  std::sort(result->functions_.begin(), result->functions_.end(),
            [](const Function& a, const Function& b) { return a.start < b.start; });
  return result;
}

const ElfFunctions::Function* ElfFunctions::find(ElfW(Addr) address) const {
  auto after = std::upper_bound(functions_.begin(), functions_.end(), address,
                                [](ElfW(Addr) a, const Function& f) { return a < f.start; });
  if (after == functions_.begin()) return nullptr;
  const Function& function = *std::prev(after);
  return address < function.start + function.size ? &function : nullptr;
}

// Each file's functions, read once: a run may report many failures. Never destroyed, so that
// a thread still reporting while the process exits finds it intact.
const ElfFunctions* functions_of(const std::string& path) {
  static auto* mutex = new std::mutex;
  static auto* tables = new std::map<std::string, std::unique_ptr<const ElfFunctions>>;
  std::lock_guard lock(*mutex);
  auto [place, added] = tables->try_emplace(path);
  if (added) place->second = ElfFunctions::load(path);
  return place->second.get();
}

// The loaded object that holds an address: its file and where it was loaded.
struct LoadedObject {
  std::uintptr_t address = 0;
  bool found = false;
  std::string path;         // empty for the main program
  std::uintptr_t bias = 0;  // run-time address minus file address
};

int find_object(dl_phdr_info* info, std::size_t, void* data) {
  auto* object = static_cast<LoadedObject*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && object->address >= start &&
        object->address - start < segment.p_memsz) {
      object->found = true;
      object->path = info->dlpi_name != nullptr ? info->dlpi_name : "";
      object->bias = info->dlpi_addr;
      return 1;
    }
  }
  return 0;
}

const std::string& main_program_path() {
  static const auto* path = new std::string([] {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
  }());
  return *path;
}

StackFrame frame_at(std::uintptr_t address) {
  StackFrame frame;
  frame.address = address;
  // A return address may lie just past its function's end (after a call that does not
  // return), so the function is the one holding the byte before it.
  const std::uintptr_t inside = address - 1;
  LoadedObject object;
  object.address = inside;
  dl_iterate_phdr(find_object, &object);
  if (object.found) {
    // The main program is read through the link to its image, which stays valid even if
    // its file was replaced since it started.
    const std::string& path = object.path.empty() ? main_program_path() : object.path;
    frame.module = std::filesystem::path(path).filename().string();
    frame.module_offset = address - object.bias;
    const ElfFunctions* functions = functions_of(object.path.empty() ? "/proc/self/exe" : path);
    if (const ElfFunctions::Function* f =
            functions ? functions->find(inside - object.bias) : nullptr) {
      frame.function = f->start + object.bias;
      frame.symbol = functions->name(*f);
      return frame;
    }
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(inside), &info) != 0 && info.dli_sname != nullptr) {
    frame.function = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    frame.symbol = info.dli_sname;
  }
  return frame;
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  std::vector<void*> addresses(max_frames);
  int count = backtrace(addresses.data(), static_cast<int>(addresses.size()));
  std::vector<StackFrame> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(frame_at(reinterpret_cast<std::uintptr_t>(addresses[i])));
  return frames;
}

}  // namespace runner
