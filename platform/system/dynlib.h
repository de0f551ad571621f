// Optional libraries, loaded by file name for one use and released at once.
//
// A name "X.dll" (or "X") stands for the shared object "libX.so". It is looked up
// only in the program's own library directories: $WCPANEL_LIBDIR when set,
// otherwise the directory of the running executable, then <that directory>/../lib.
// A name holding a path separator or ".." is refused, so nothing is ever loaded
// from an arbitrary path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace wc::sys {

struct LoadedLibrary;
using HMODULE = LoadedLibrary*;
using FARPROC = void (*)();  // cast to the real signature (GetProc does it)

// Null when the name is refused, the file is missing or it cannot be loaded.
HMODULE LoadLibrary(const char* name);
// Null when the library itself has no such export (callers count that as a result
// of 0): symbols of the libraries it depends on are not its exports. Null, too,
// for a handle that is not loaded (never given out, or already released).
FARPROC GetProcAddress(HMODULE module, const char* symbol);
// FALSE for a null handle and for one that is not loaded (released twice).
BOOL FreeLibrary(HMODULE module);

// Typed look-up: GetProc<int (*)(int)>(h, "ActiveWzcsvc").
template <typename Fn>
Fn GetProc(HMODULE module, const char* symbol) {
  return reinterpret_cast<Fn>(GetProcAddress(module, symbol));
}

// The file name a library name maps to ("KldCstm.dll" -> "libKldCstm.so"); empty
// when the name is refused.
std::string LibraryFileName(const std::string& name);
// The directories searched, in order.
std::vector<std::string> LibrarySearchPath();

// Loads for the lifetime of the object; the usual form for "load, call, release".
class ScopedLibrary {
 public:
  explicit ScopedLibrary(const char* name) : module_(LoadLibrary(name)) {}
  ~ScopedLibrary() { FreeLibrary(module_); }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;
  explicit operator bool() const { return module_ != nullptr; }
  HMODULE get() const { return module_; }
  template <typename Fn>
  Fn proc(const char* symbol) const {
    return GetProc<Fn>(module_, symbol);
  }

 private:
  HMODULE module_;
};

}  // namespace wc::sys
