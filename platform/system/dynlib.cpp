#include "platform/system/dynlib.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/base/strutil.h"

namespace wc::sys {

struct LoadedLibrary {
  void* handle = nullptr;
  link_map* map = nullptr;  // the object itself, to tell its own exports from its dependencies'
  std::string path;
};

namespace {

// Handles given out and not yet released: anything else is refused, so a stale
// or doubly released handle never reaches the dynamic loader.
std::mutex g_liveMutex;
std::set<const LoadedLibrary*>& liveModules() {
  static auto* s = new std::set<const LoadedLibrary*>;
  return *s;
}
bool isLive(const LoadedLibrary* m) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  return liveModules().count(m) != 0;
}

constexpr std::size_t kMaxNameLength = 255;

std::string exeDirectory() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string p(buf, static_cast<std::size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return {};
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) return {};
  if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos) return {};
  std::string base = name;
  if (base.size() > 4 && EqualsNoCase(std::string_view(base).substr(base.size() - 4), ".dll"))
    base.resize(base.size() - 4);
  // Only "X.dll" and a bare "X" name an optional library.
  if (base.empty() || base.find('.') != std::string::npos) return {};
  for (unsigned char c : base)
    if (c < 0x20 || c == 0x7F) return {};
  return "lib" + base + ".so";
}

std::vector<std::string> LibrarySearchPath() {
  const char* env = std::getenv("WCPANEL_LIBDIR");
  if (env && *env) return {env};
  std::string dir = exeDirectory();
  if (dir.empty()) return {};
  return {dir, dir + "/../lib", dir + "/../lib/wcpanel"};
}

HMODULE LoadLibrary(const char* name) {
  if (!name) return nullptr;
  std::string file = LibraryFileName(name);
  if (file.empty()) return nullptr;
  for (const auto& dir : LibrarySearchPath()) {
    std::string path = dir + "/" + file;
    if (!isRegularFile(path)) continue;
    // The path holds a slash, so the dynamic loader takes it as is and searches nothing else.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) continue;
    link_map* map = nullptr;
    if (::dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) {
      ::dlclose(h);
      continue;
    }
    auto* m = new LoadedLibrary{h, map, path};
    std::lock_guard<std::mutex> lock(g_liveMutex);
    liveModules().insert(m);
    return m;
  }
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* symbol) {
  if (!module || !symbol || !*symbol || !isLive(module)) return nullptr;
  // dlsym also searches the libraries this one depends on (the C library, ...);
  // only the library's own exports count, as with a DLL's export table.
  void* p = ::dlsym(module->handle, symbol);
  if (!p) return nullptr;
  Dl_info info;
  void* owner = nullptr;
  if (!::dladdr1(p, &info, &owner, RTLD_DL_LINKMAP) || static_cast<link_map*>(owner) != module->map) return nullptr;
  FARPROC f;
  static_assert(sizeof f == sizeof p);
  std::memcpy(&f, &p, sizeof f);
  return f;
}

BOOL FreeLibrary(HMODULE module) {
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (!module || !liveModules().erase(module)) return FALSE;
  }
  int rc = ::dlclose(module->handle);
  delete module;
  return rc == 0 ? TRUE : FALSE;
}

}  // namespace wc::sys
