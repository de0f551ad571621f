// The allowed include edges between the folders of the source tree (the table in
// docs/ARCHITECTURE.md), and a walk of the tree that reports every include that
// crosses one it should not, as file:line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wc::layers {

// The folder a path belongs to for the rules: "platform/<layer>/" below platform,
// else the first component with its slash ("shell/", "wire/"); "" for a file at
// the top.
std::string FolderOf(const std::string& path);

// Why a file at path (relative to the top of the tree) may not include target
// (also relative to the top); nothing when it may. Folders without rules (tools/,
// tests/, bench/, fuzz/) include what they like.
std::optional<std::string> ForbiddenInclude(const std::string& path, const std::string& target);

// The target of an #include "..." line as a path from the top of the tree, or
// nothing for system includes (<...>), other lines, and names found neither beside
// the including file nor below the top (generated files). fileDir is the
// including file's folder relative to the top.
std::optional<std::string> IncludedPath(const std::string& line, const std::string& fileDir,
                                        const std::filesystem::path& top);

struct Violation {
  std::string where;  // "pages/Config.cpp:3"
  std::string what;   // the reason
};

// Every forbidden include in the program's folders below top, in path order.
std::vector<Violation> CheckTree(const std::filesystem::path& top);

}  // namespace wc::layers
