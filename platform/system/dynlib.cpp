#include "platform/system/dynlib.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/eventloop.h"
#include "platform/base/strutil.h"

namespace wc::sys {

namespace {

// One dlopen of one file, shared by every handle given out for it.
struct Loaded {
  void* handle = nullptr;
  link_map* map = nullptr;  // the object itself, to tell its own exports from its dependencies'
  std::string path;
  // The file it was loaded from: a file changed on disk is loaded anew.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  int users = 0;                // handles given out and not yet released
  std::uint64_t releasedMs = 0;  // when users last fell to 0
};

// Handles are numbers that are never given out twice, so a stale or doubly
// released handle is refused even when a later load of the same library is live.
std::mutex g_mutex;
std::uintptr_t g_nextHandle = 0x10;
std::map<std::uintptr_t, std::shared_ptr<Loaded>>& handles() {
  static auto* m = new std::map<std::uintptr_t, std::shared_ptr<Loaded>>;
  return *m;
}
std::map<std::string, std::shared_ptr<Loaded>>& byPath() {
  static auto* m = new std::map<std::string, std::shared_ptr<Loaded>>;
  return *m;
}

constexpr std::size_t kMaxNameLength = 255;

std::uint64_t nowMs() { return currentLoop().nowMs(); }

bool sameFile(const Loaded& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.size == st.st_size &&
         l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void unload(const std::shared_ptr<Loaded>& l) {
  if (l->handle) ::dlclose(l->handle);
  l->handle = nullptr;
}

// Closes libraries that nobody uses and that were not loaded again within
// kKeepLoadedMs of their release (all of them when force). Called with g_mutex held.
void sweep(bool force) {
  const std::uint64_t now = nowMs();
  auto& paths = byPath();
  for (auto it = paths.begin(); it != paths.end();) {
    const auto& l = it->second;
    if (l->users == 0 && (force || now - l->releasedMs >= kKeepLoadedMs || now < l->releasedMs)) {
      unload(l);
      it = paths.erase(it);
    } else {
      ++it;
    }
  }
}

HMODULE giveOut(const std::shared_ptr<Loaded>& l) {
  ++l->users;
  std::uintptr_t id = g_nextHandle;
  g_nextHandle += 0x10;
  handles().emplace(id, l);
  return reinterpret_cast<HMODULE>(id);
}

std::shared_ptr<Loaded> find(HMODULE module) {
  auto it = handles().find(reinterpret_cast<std::uintptr_t>(module));
  return it == handles().end() ? nullptr : it->second;
}

std::string exeDirectory() {
  // The program's own folder does not move while it runs: read it once.
  static const std::string dir = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string p(buf, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
  }();
  return dir;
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
  std::lock_guard<std::mutex> lock(g_mutex);
  sweep(false);
  for (const auto& dir : LibrarySearchPath()) {
    std::string path = dir + "/" + file;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    auto& paths = byPath();
    auto it = paths.find(path);
    if (it != paths.end()) {
      // The loaded copy, unless the file changed; while handles to an older copy
      // are out, the dynamic loader would give that copy again anyway, so the
      // file is loaded anew once they are all released.
      if (sameFile(*it->second, st) || it->second->users > 0) return giveOut(it->second);
      unload(it->second);
      paths.erase(it);
    }
    // The path holds a slash, so the dynamic loader takes it as is and searches nothing else.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) continue;
    link_map* map = nullptr;
    if (::dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) {
      ::dlclose(h);
      continue;
    }
    auto l = std::make_shared<Loaded>();
    l->handle = h;
    l->map = map;
    l->path = path;
    l->dev = st.st_dev;
    l->ino = st.st_ino;
    l->size = st.st_size;
    l->mtime = st.st_mtim;
    paths.emplace(path, l);
    return giveOut(l);
  }
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* symbol) {
  if (!module || !symbol || !*symbol) return nullptr;
  std::shared_ptr<Loaded> l;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    l = find(module);
  }
  if (!l || !l->handle) return nullptr;
  // dlsym also searches the libraries this one depends on (the C library, ...);
  // only the library's own exports count, as with a DLL's export table.
  void* p = ::dlsym(l->handle, symbol);
  if (!p) return nullptr;
  Dl_info info;
  void* owner = nullptr;
  if (!::dladdr1(p, &info, &owner, RTLD_DL_LINKMAP) || static_cast<link_map*>(owner) != l->map) return nullptr;
  FARPROC f;
  static_assert(sizeof f == sizeof p);
  std::memcpy(&f, &p, sizeof f);
  return f;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = handles().find(reinterpret_cast<std::uintptr_t>(module));
  if (it == handles().end()) return FALSE;
  std::shared_ptr<Loaded> l = it->second;
  handles().erase(it);
  // Kept loaded for a while: the next load soon after is a look-up.
  if (--l->users == 0) l->releasedMs = nowMs();
  sweep(false);
  return TRUE;
}

void ReleaseUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  sweep(true);
}

std::size_t LoadedLibraryCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return byPath().size();
}

}  // namespace wc::sys
