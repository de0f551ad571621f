// Optional libraries, loaded by file name for one use and released at once.
//
// A name "X.dll" (or "X") stands for the shared object "libX.so". It is looked up
// only in the program's own library directories: $WCPANEL_LIBDIR when set,
// otherwise the directory of the running executable, then <that directory>/../lib.
// A name holding a path separator or ".." is refused, so nothing is ever loaded
// from an arbitrary path.
//
// Callers load and release as often as they like (the Zero Configuration poll does
// so every 3 s): a library whose last handle is released stays loaded for
// kKeepLoadedMs on the current loop's clock, and a load within that time is a
// look-up (a stat of the file, no dlopen). Each load still gives a new handle,
// and a released handle is refused for good. A file changed on disk (another
// inode, size or modification time) is loaded anew once no handle holds the old
// copy (until then the dynamic loader would give the old copy anyway); a removed
// file is not found. Libraries idle for longer are closed at the next load or
// release, or by ReleaseUnusedLibraries.
#pragma once

#include <cstddef>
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

// How long a released library stays loaded for a next load.
inline constexpr std::uint64_t kKeepLoadedMs = 10000;
// Closes every library that no handle uses now (tests; a program about to stop
// needing its optional libraries).
void ReleaseUnusedLibraries();
// Libraries loaded now (in use, or kept after their release).
std::size_t LoadedLibraryCount();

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
