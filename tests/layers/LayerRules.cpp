/*
 * Include edges are judged by a table of folder prefixes, and a walk applies that table to a tree
 * on disk. CheckTree gathers the source files below the table's folders, IncludedPath turns each
 * line into a path from the top, and ForbiddenInclude weighs that path against the including
 * file's rule. The table is built at first use and constant afterwards. ForbiddenInclude works on
 * strings alone, while IncludedPath asks the disk which file a name means.
 */
#include "tests/layers/LayerRules.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace wc::layers {

namespace {

// Folders are matched as plain prefixes, so each needs its closing slash: without it "res" would
// also match "resources/x.h".
struct Rule {
  const char* folder;                // including folder ("platform/" covers every platform layer)
  std::vector<const char*> allowed;  // folders it may include
  std::vector<const char*> denied;   // folders below an allowed one that it may not
};

// The program's layering, lowest first. Keep in step with docs/ARCHITECTURE.md.
const std::vector<Rule>& Rules() {
  // Static because RuleFor hands out pointers into this vector.
  static const std::vector<Rule> rules = {
      {"wire/", {"wire/"}, {}},
      {"platform/", {"platform/", "wire/"}, {}},
      {"driver/", {"platform/", "wire/", "driver/"}, {"platform/ui/"}},
      {"sim/", {"platform/", "wire/", "sim/"}, {"platform/ui/"}},
      {"nmdriver/", {"platform/", "wire/", "nmdriver/"}, {"platform/ui/"}},
      {"plugins/", {"platform/", "wire/", "plugins/"}, {}},
      {"res/", {"platform/", "res/"}, {}},
      {"controls/", {"platform/", "res/", "controls/"}, {}},
      {"pages/", {"platform/", "wire/", "driver/", "res/", "controls/", "pages/", "profiles/"}, {}},
      {"profiles/", {"platform/", "wire/", "driver/", "res/", "controls/", "pages/", "profiles/"}, {}},
      {"shell/", {"platform/", "wire/", "driver/", "sim/", "nmdriver/", "res/", "controls/", "pages/", "profiles/", "shell/"}, {}},
  };
  return rules;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The first match wins; no folder in the table is a prefix of another, so the order of the rows
// does not affect the result.
const Rule* RuleFor(const std::string& path) {
  for (const Rule& r : Rules()) {
    if (StartsWith(path, r.folder)) return &r;
  }
  return nullptr;
}

std::string Join(const std::vector<const char*>& parts) {
  std::string out;
  for (const char* p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) return "";
  // Compares the whole first component, so "platforms/x.h" does not count as platform.
  if (path.compare(0, slash, "platform") == 0) {
    const auto second = path.find('/', slash + 1);
    // A file directly in platform/ has no layer and yields "platform/".
    return second == std::string::npos ? path.substr(0, slash + 1) : path.substr(0, second + 1);
  }
  return path.substr(0, slash + 1);
}

std::optional<std::string> ForbiddenInclude(const std::string& path, const std::string& target) {
  const Rule* rule = RuleFor(path);
  if (!rule) return std::nullopt;
  const std::string from = FolderOf(path);
  const std::string to = FolderOf(target);
  // A file may always include its own folder's headers.
  if (!to.empty() && to == from) return std::nullopt;
  // Denied folders go first because they lie inside allowed ones: from driver/,
  // "platform/ui/msgbox.h" would otherwise pass as "platform/".
  for (const char* d : rule->denied) {
    if (StartsWith(target, d)) {
      return from + " never includes " + d + " (\"" + target + "\")";
    }
  }
  for (const char* a : rule->allowed) {
    if (StartsWith(target, a)) return std::nullopt;
  }
  // For a driver/ file the list reads "platform/, wire/, driver/ (not platform/ui/)".
  std::string allowed = Join(rule->allowed);
  if (!rule->denied.empty()) allowed += " (not " + Join(rule->denied) + ")";
  return from + " includes only " + allowed + ", not \"" + target + "\"";
}

std::optional<std::string> IncludedPath(const std::string& line, const std::string& fileDir,
                                        const std::filesystem::path& top) {
  // Anchored at the line's start, so an include behind "//" does not match.
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::smatch m;
  if (!std::regex_search(line, m, include)) return std::nullopt;
  const std::string name = m[1].str();
  std::error_code ec;
  // Beside the including file first, as the preprocessor looks, then from the top.
  if (!fileDir.empty()) {
    const std::filesystem::path beside = std::filesystem::path(fileDir) / name;
    // Normalising folds "..": "../shell/A.h" included from pages/ becomes "shell/A.h" and is
    // judged as shell/.
    if (std::filesystem::exists(top / beside, ec)) return beside.lexically_normal().generic_string();
  }
  if (std::filesystem::exists(top / name, ec)) return std::filesystem::path(name).lexically_normal().generic_string();
  return std::nullopt;
}

std::vector<Violation> CheckTree(const std::filesystem::path& top) {
  std::vector<std::string> files;
  for (const Rule& r : Rules()) {
    std::string folder = r.folder;
    // Drops the closing slash to leave a plain directory name.
    folder.pop_back();
    std::error_code ec;
    if (!std::filesystem::is_directory(top / folder, ec)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(top / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string ext = it->path().extension().string();
      if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc" && ext != ".in") continue;
      files.push_back(std::filesystem::relative(it->path(), top, ec).generic_string());
    }
  }
  // Directory iteration has no set order; sorting makes the report repeatable, and unique needs
  // equal paths side by side.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  std::vector<Violation> out;
  for (const std::string& file : files) {
    std::ifstream in(top / file);
    const std::string dir = std::filesystem::path(file).parent_path().generic_string();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const auto target = IncludedPath(line, dir, top);
      if (!target) continue;
      if (auto why = ForbiddenInclude(file, *target)) out.push_back({file + ":" + std::to_string(number), *why});
    }
  }
  return out;
}

}  // namespace wc::layers
