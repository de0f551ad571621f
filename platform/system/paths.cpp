/*
 * Builds the host path purely as text: the drive check, the root lookup and the component loop
 * touch no file, so a result does not say that the file exists. The environment is read again at
 * each call, and an empty string carries a failed root lookup up to the caller.
 */
#include "platform/system/paths.h"

#include <cstdlib>

namespace wc::sys {
namespace {

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string WindowsRoot() {
  std::string root = envOr("WCPANEL_ROOT");
  if (root.empty()) {
    std::string data = envOr("XDG_DATA_HOME");
    if (data.empty()) {
      std::string home = envOr("HOME");
      if (home.empty()) return {};
      data = home + "/.local/share";
    }
    root = data + "/wcpanel/root";
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string MapWindowsPath(std::string_view p) {
  if (p.find('\0') != std::string_view::npos) return {};
  if (p.size() < 3 || !isSeparator(p[2]) || p[1] != ':') return {};
  char drive = p[0];
  if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
  if (drive < 'a' || drive > 'z') return {};
  std::string root = WindowsRoot();
  if (root.empty()) return {};

  std::string out = root;
  // A root of "/" is the one that still ends in a slash here, so drive C gives "/c" and not "//c".
  if (out.back() != '/') out += '/';
  out += drive;
  std::size_t i = 3;
  while (i < p.size()) {
    while (i < p.size() && isSeparator(p[i])) ++i;
    std::size_t start = i;
    while (i < p.size() && !isSeparator(p[i])) ++i;
    std::string_view part = p.substr(start, i - start);
    if (part.empty()) break;
    if (part == "." || part == "..") return {};
    out += '/';
    out += part;
  }
  return out;
}

}  // namespace wc::sys
