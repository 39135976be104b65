// The calling thread's stack, symbolised as far as the platform allows, for failure reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace runner {

// One frame of a captured stack. Everything but `address` may be unknown (zero or empty).
struct StackFrame {
  std::uintptr_t address = 0;   // where the frame's function resumes (a return address)
  std::uintptr_t function = 0;  // the start of the function that holds `address`
  std::string symbol;           // that function's name as the binary records it (maybe mangled)
  std::string module;           // the file name of the executable or library that holds it
  // `address` as the module's own tools count it: the ELF virtual address, or the Windows RVA.
  std::uintptr_t module_offset = 0;
};

// The calling thread's frames, innermost first, at most `max_frames` of them. The first frames
// may be this function's own and its caller's: whoever prints the stack leaves them out by
// their `function`.
std::vector<StackFrame> capture_stack(std::size_t max_frames);

}  // namespace runner
