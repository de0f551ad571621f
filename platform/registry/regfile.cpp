#include "platform/registry/regfile.h"

#include <cstring>
#include <memory>

#include "platform/base/strutil.h"

namespace wc::reg {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Same rules as the store applies to key paths.
bool ValidPath(std::string_view path) {
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    size_t len = (end == std::string_view::npos ? path.size() : end) - start;
    if (len == 0 || len > kMaxKeyNameLength) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Reads a quoted string with \\ and \" escapes starting at s[0] == '"'. Returns
// the number of characters used, or 0 when it is malformed.
size_t ReadQuoted(std::string_view s, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') return i + 1;
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        *error = "unknown escape in a quoted string (only \\\\ and \\\" are allowed)";
        return 0;
      }
      out->push_back(s[++i]);
      continue;
    }
    out->push_back(c);
  }
  *error = "missing closing quote";
  return 0;
}

bool ParseHexList(std::string_view s, std::string* out, std::string* error) {
  out->clear();
  s = Trim(s);
  if (s.empty()) return true;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t start = i;
    int v = 0;
    while (i < s.size() && HexValue(s[i]) >= 0 && i - start < 2) v = v * 16 + HexValue(s[i++]);
    if (i == start) {
      *error = "expected a hexadecimal byte";
      return false;
    }
    out->push_back(static_cast<char>(v));
    if (out->size() > kMaxValueDataSize) {
      *error = "value data too long";
      return false;
    }
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) return true;
    if (s[i] != ',') {
      *error = "expected ',' between hexadecimal bytes";
      return false;
    }
    ++i;
    // A trailing comma is allowed (the line was continued and ended there).
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) return true;
  }
}

void AppendHexLine(std::string* out, size_t prefixLen, std::string_view data) {
  size_t col = prefixLen;
  for (size_t i = 0; i < data.size(); ++i) {
    *out += Format("%02x", static_cast<unsigned char>(data[i]));
    col += 2;
    if (i + 1 < data.size()) {
      *out += ',';
      ++col;
      if (col > 76) {
        *out += "\\\n  ";
        col = 2;
      }
    }
  }
}

std::string Quote(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  q += '"';
  return q;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A REG_SZ that can be written as "text": one final NUL and no control characters.
bool PlainString(std::string_view data) {
  if (data.empty() || data.back() != '\0') return false;
  data.remove_suffix(1);
  for (unsigned char c : data) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

const char* RootName(bool machine) { return machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

bool ParseKeyName(std::string_view full, bool* machine, std::string* path) {
  size_t slash = full.find('\\');
  std::string_view root = full.substr(0, slash);
  if (EqualsNoCase(root, "HKEY_CURRENT_USER") || EqualsNoCase(root, "HKCU")) {
    *machine = false;
  } else if (EqualsNoCase(root, "HKEY_LOCAL_MACHINE") || EqualsNoCase(root, "HKLM")) {
    *machine = true;
  } else {
    return false;
  }
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : full.substr(slash + 1);
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.find('\0') != std::string_view::npos || !ValidPath(rest)) return false;
  path->assign(rest);
  return true;
}

RegParseResult ParseRegFile(std::string_view text) {
  RegParseResult r;
  auto fail = [&r](int line, std::string msg) {
    r.ok = false;
    r.ops.clear();
    r.errorLine = line;
    r.error = std::move(msg);
    return r;
  };
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.find('\0') != std::string_view::npos) {
    size_t at = text.find('\0');
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return fail(line, "NUL character in the file (not a REGEDIT4 text file)");
  }

  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  bool sawHeader = false;
  bool haveKey = false;     // inside a [key] section
  bool deletedKey = false;  // inside a [-key] section
  bool machine = false;
  std::string path;
  for (size_t li = 0; li < lines.size(); ++li) {
    const int lineNo = static_cast<int>(li) + 1;
    std::string_view line = Trim(lines[li]);
    if (line.empty() || line.front() == ';') continue;
    if (!sawHeader) {
      if (line != kHeader) return fail(lineNo, "expected the header line REGEDIT4");
      sawHeader = true;
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail(lineNo, "a key line must be [KEY] or [-KEY]");
      std::string_view inner = line.substr(1, line.size() - 2);
      bool del = !inner.empty() && inner.front() == '-';
      if (del) inner.remove_prefix(1);
      if (!ParseKeyName(inner, &machine, &path)) {
        return fail(lineNo, "unknown root or malformed key name (keys start with HKEY_CURRENT_USER or "
                            "HKEY_LOCAL_MACHINE; no empty or over-long components)");
      }
      RegOp op;
      op.machine = machine;
      op.path = path;
      op.line = lineNo;
      if (del) {
        if (path.empty()) return fail(lineNo, "a hive root cannot be deleted");
        op.kind = RegOp::Kind::DeleteKeyTree;
      } else {
        op.kind = RegOp::Kind::CreateKey;
      }
      r.ops.push_back(std::move(op));
      haveKey = true;
      deletedKey = del;
      continue;
    }
    if (line.front() != '"' && line.front() != '@') return fail(lineNo, "unrecognised line");
    if (!haveKey) return fail(lineNo, "a value before the first [KEY] line");
    if (deletedKey) return fail(lineNo, "a value inside a deleted [-KEY] section");

    std::string name, error;
    size_t used = 1;
    if (line.front() == '"') {
      used = ReadQuoted(line, &name, &error);
      if (!used) return fail(lineNo, error);
    }
    if (name.size() > kMaxValueNameLength) return fail(lineNo, "value name longer than 255 characters");
    std::string_view rest = TrimLeft(line.substr(used));
    if (rest.empty() || rest.front() != '=') return fail(lineNo, "expected '=' after the value name");
    rest = TrimLeft(rest.substr(1));

    RegOp op;
    op.machine = machine;
    op.path = path;
    op.name = name;
    op.line = lineNo;
    op.kind = RegOp::Kind::SetValue;
    if (rest == "-") {
      op.kind = RegOp::Kind::DeleteValue;
    } else if (!rest.empty() && rest.front() == '"') {
      std::string value;
      size_t n = ReadQuoted(rest, &value, &error);
      if (!n) return fail(lineNo, error);
      if (!Trim(rest.substr(n)).empty()) return fail(lineNo, "unexpected text after the string");
      op.type = REG_SZ;
      op.data = value;
      op.data.push_back('\0');
    } else if (rest.size() >= 6 && EqualsNoCase(rest.substr(0, 6), "dword:")) {
      std::string_view digits = rest.substr(6);
      if (digits.empty() || digits.size() > 8) return fail(lineNo, "dword: takes 1 to 8 hexadecimal digits");
      DWORD v = 0;
      for (char c : digits) {
        if (HexValue(c) < 0) return fail(lineNo, "dword: takes 1 to 8 hexadecimal digits");
        v = v * 16 + static_cast<DWORD>(HexValue(c));
      }
      op.type = REG_DWORD;
      op.data.assign(reinterpret_cast<const char*>(&v), 4);
    } else if (rest.size() >= 3 && EqualsNoCase(rest.substr(0, 3), "hex")) {
      std::string_view h = rest.substr(3);
      DWORD type = REG_BINARY;
      if (!h.empty() && h.front() == '(') {
        size_t close = h.find(')');
        if (close == std::string_view::npos || close == 1 || close > 9) return fail(lineNo, "malformed hex(TYPE)");
        type = 0;
        for (char c : h.substr(1, close - 1)) {
          if (HexValue(c) < 0) return fail(lineNo, "malformed hex(TYPE)");
          type = type * 16 + static_cast<DWORD>(HexValue(c));
        }
        h.remove_prefix(close + 1);
      }
      if (h.empty() || h.front() != ':') return fail(lineNo, "expected ':' after hex");
      h.remove_prefix(1);
      // Gather continued lines ("...,\" then the rest on the next line).
      std::string joined(TrimRight(h));
      while (!joined.empty() && joined.back() == '\\') {
        joined.pop_back();
        if (++li >= lines.size()) return fail(lineNo, "the file ends inside a continued hex value");
        joined += Trim(lines[li]);
        if (joined.size() > 4 * static_cast<size_t>(kMaxValueDataSize)) return fail(lineNo, "value data too long");
      }
      if (!ParseHexList(joined, &op.data, &error)) return fail(lineNo, error);
      op.type = type;
    } else {
      return fail(lineNo, "unknown value form (expected \"text\", dword:, hex:, hex(N): or -)");
    }
    if (op.kind == RegOp::Kind::SetValue) {
      LONG rc = CheckValueData(op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                               static_cast<DWORD>(op.data.size()));
      if (rc != ERROR_SUCCESS) {
        return fail(lineNo, Format("value data not acceptable for type %u (%s)", static_cast<unsigned>(op.type),
                                   op.type == REG_DWORD ? "a dword takes 4 bytes"
                                   : op.type == REG_SZ || op.type == REG_EXPAND_SZ ? "NUL inside the string"
                                   : op.type == REG_MULTI_SZ ? "empty string inside the list"
                                                             : "unsupported type or too long"));
      }
    }
    r.ops.push_back(std::move(op));
  }
  if (!sawHeader) return fail(1, "expected the header line REGEDIT4");
  r.ok = true;
  return r;
}

bool FormatRegValue(std::string_view name, DWORD type, std::string_view data, std::string* out) {
  if (HasLineBreak(name)) return false;
  std::string line = name.empty() ? "@=" : Quote(name) + "=";
  if (type == REG_SZ && PlainString(data)) {
    line += Quote(data.substr(0, data.size() - 1));
  } else if (type == REG_DWORD && data.size() == 4) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), 4);
    line += Format("dword:%08x", v);
  } else {
    line += type == REG_BINARY ? std::string("hex:") : Format("hex(%x):", static_cast<unsigned>(type));
    AppendHexLine(&line, line.size(), data);
  }
  *out = std::move(line);
  return true;
}

namespace {

// Writes [key] and its values, then every subkey in enumeration order.
LONG ExportKey(HKEY key, const std::string& fullName, std::string* out, std::string* errorText) {
  if (HasLineBreak(fullName)) {
    *errorText = "a key name holds a line break and cannot be written: " + fullName;
    return ERROR_INVALID_DATA;
  }
  *out += "[" + fullName + "]\n";
  for (DWORD i = 0;; ++i) {
    char name[kMaxValueNameLength + 1];
    DWORD nameLen = sizeof name;
    DWORD type = 0, size = 0;
    LONG rc = RegEnumValue(key, i, name, &nameLen, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      *errorText = "cannot read the values of " + fullName + ": " + ErrorText(rc);
      return rc;
    }
    std::string data(size, '\0');
    nameLen = sizeof name;
    rc = RegEnumValue(key, i, name, &nameLen, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc != ERROR_SUCCESS) {
      *errorText = "cannot read the values of " + fullName + ": " + ErrorText(rc);
      return rc;
    }
    data.resize(size);
    std::string line;
    if (!FormatRegValue(std::string_view(name, nameLen), type, data, &line)) {
      *errorText = "a value name in " + fullName + " holds a line break and cannot be written";
      return ERROR_INVALID_DATA;
    }
    *out += line + "\n";
  }
  *out += "\n";
  for (DWORD i = 0;; ++i) {
    char name[kMaxKeyNameLength + 1];
    DWORD nameLen = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &nameLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      *errorText = "cannot list the subkeys of " + fullName + ": " + ErrorText(rc);
      return rc;
    }
    HKEY sub = nullptr;
    rc = RegOpenKeyEx(key, name, 0, KEY_READ, &sub);
    if (rc != ERROR_SUCCESS) {
      *errorText = "cannot open " + fullName + "\\" + name + ": " + ErrorText(rc);
      return rc;
    }
    rc = ExportKey(sub, fullName + "\\" + name, out, errorText);
    RegCloseKey(sub);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// The path as stored (names keep the case they were created with), whatever
// case the caller typed.
LONG StoredPath(HKEY root, const std::string& path, std::string* stored) {
  stored->clear();
  HKEY cur = root;
  LONG rc = ERROR_SUCCESS;
  size_t start = 0;
  while (rc == ERROR_SUCCESS && start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    std::string found;
    for (DWORD i = 0;; ++i) {
      char name[kMaxKeyNameLength + 1];
      DWORD len = sizeof name;
      rc = RegEnumKeyEx(cur, i, name, &len);
      if (rc != ERROR_SUCCESS) break;
      if (EqualsNoCase(std::string_view(name, len), part)) {
        found.assign(name, len);
        break;
      }
    }
    if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_FILE_NOT_FOUND;
    HKEY next = nullptr;
    if (rc == ERROR_SUCCESS) rc = RegOpenKeyEx(cur, found.c_str(), 0, KEY_READ, &next);
    if (cur != root) RegCloseKey(cur);
    cur = next;
    if (rc == ERROR_SUCCESS) *stored += (stored->empty() ? "" : "\\") + found;
  }
  if (cur && cur != root) RegCloseKey(cur);
  return rc;
}

}  // namespace

LONG ExportRegFile(bool machine, const std::string& path, std::string* out, std::string* errorText) {
  HKEY root = RootKey(machine);
  Transaction tx(root, true);
  if (tx.status() != ERROR_SUCCESS) {
    *errorText = "cannot read the store: " + ErrorText(tx.status());
    return tx.status();
  }
  HKEY key = nullptr;
  std::string stored;
  LONG rc = StoredPath(root, path, &stored);
  if (rc == ERROR_SUCCESS) rc = RegOpenKeyEx(root, stored.c_str(), 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) {
    *errorText = std::string(RootName(machine)) + (path.empty() ? "" : "\\" + path) + ": " + ErrorText(rc);
    return rc;
  }
  std::string text = std::string(kHeader) + "\n\n";
  rc = ExportKey(key, std::string(RootName(machine)) + (stored.empty() ? "" : "\\" + stored), &text, errorText);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return rc;
  tx.Commit();
  *out = std::move(text);
  return ERROR_SUCCESS;
}

LONG ApplyRegOps(const std::vector<RegOp>& ops, int* failedLine) {
  bool needs[2] = {false, false};
  for (const RegOp& op : ops) needs[op.machine ? 1 : 0] = true;
  // Machine hive first, always in the same order, so that two importers cannot
  // hold one lock each while waiting for the other.
  std::unique_ptr<Transaction> tx[2];
  for (int m : {1, 0}) {
    if (!needs[m]) continue;
    tx[m] = std::make_unique<Transaction>(RootKey(m == 1));
    if (tx[m]->status() != ERROR_SUCCESS) {
      if (failedLine) *failedLine = 0;
      return tx[m]->status();
    }
  }
  for (const RegOp& op : ops) {
    HKEY root = RootKey(op.machine);
    LONG rc = ERROR_SUCCESS;
    HKEY k = nullptr;
    switch (op.kind) {
      case RegOp::Kind::CreateKey:
        rc = RegCreateKeyEx(root, op.path.c_str(), KEY_WRITE, &k, nullptr);
        break;
      case RegOp::Kind::DeleteKeyTree:
        rc = DeleteKeyTree(root, op.path.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        break;
      case RegOp::Kind::SetValue:
        rc = RegCreateKeyEx(root, op.path.c_str(), KEY_WRITE, &k, nullptr);
        if (rc == ERROR_SUCCESS) {
          rc = RegSetValueEx(k, op.name.c_str(), op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                             static_cast<DWORD>(op.data.size()));
        }
        break;
      case RegOp::Kind::DeleteValue:
        rc = RegOpenKeyEx(root, op.path.c_str(), 0, KEY_WRITE, &k);
        if (rc == ERROR_SUCCESS) rc = RegDeleteValue(k, op.name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        break;
    }
    if (k) RegCloseKey(k);
    if (rc != ERROR_SUCCESS) {
      if (failedLine) *failedLine = op.line;
      return rc;  // the transactions roll back
    }
  }
  for (int m : {1, 0}) {
    if (!tx[m]) continue;
    LONG rc = tx[m]->Commit();
    if (rc != ERROR_SUCCESS) {
      if (failedLine) *failedLine = 0;
      return rc;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace wc::reg
