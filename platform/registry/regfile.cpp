/*
 * Converts between REGEDIT4 text and registry contents in both directions. On import, ParseRegFile
 * splits the text into lines and a Parser turns them into a list of operations without touching
 * the store; ApplyRegOps then carries that list out inside transactions, one per hive. On export,
 * ExportRegFile finds the key under its stored spelling, and ExportKey walks the tree below it,
 * writing each value through FormatRegValue. Both directions share the quoting, the hex layout and
 * the size limits, so a change to what one side writes must be matched by what the other accepts.
 */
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
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// The negative result for a non-digit doubles as the test for where a run of digits ends.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Same rules as the store applies to key paths.
bool ValidPath(std::string_view path) {
  // An empty path stands for the hive root itself.
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    size_t len = (end == std::string_view::npos ? path.size() : end) - start;
    // A leading, doubled or trailing backslash shows up here as a zero length: for "A\" the second
    // round starts at 2, the end of the path, and len is 2 - 2 = 0.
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
    // The count includes both quotes, so "ab" with its quotes gives 4. A success is therefore at
    // least 2 and cannot be confused with the 0 of a failure.
    if (c == '"') return i + 1;
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
        *error = "unknown escape in a quoted string (only \\\\ and \\\" are allowed)";
        return 0;
      }
      // The increment steps over the escaped character, so an escaped quote does not end the
      // string.
      out->push_back(s[++i]);
      continue;
    }
    out->push_back(c);
  }
  *error = "missing closing quote";
  return 0;
}

// prefixLen is the width already used on the line by the name and the type. Each byte with its
// comma takes three columns and a line is broken once it passes 76: after a prefix of 8, the first
// line holds 23 bytes (8 + 69 = 77) and each full continuation line, indented by 2, holds 25.
void AppendHexLine(std::string* out, size_t prefixLen, std::string_view data) {
  size_t col = prefixLen;
  for (size_t i = 0; i < data.size(); ++i) {
    *out += Format("%02x", static_cast<unsigned char>(data[i]));
    col += 2;
    // The break is made only after a comma, the one place where ReadHexBytes accepts a
    // continuation, and never after the last byte, which would leave the value dangling.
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

// The inverse of ReadQuoted: it escapes exactly the two characters that ReadQuoted unescapes.
std::string Quote(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  q += '"';
  return q;
}

// Names have no escape for a line break, and SplitLines would cut the line at either character, so
// the exporter must refuse such names.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A REG_SZ that can be written as "text": one final NUL and no control characters.
bool PlainString(std::string_view data) {
  // The parser appends a NUL to every quoted string, so data without one has to go out as hex or
  // it would come back a byte longer. Empty data goes the same way.
  if (data.empty() || data.back() != '\0') return false;
  data.remove_suffix(1);
  // Reading the bytes as unsigned keeps those from 0x80 up out of the control range; as signed
  // values they would be negative and fail the test. A NUL inside the text is caught here too.
  for (unsigned char c : data) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

const char* RootName(bool machine) { return machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }

// The hive names are matched in either case, in long or short form. *path is set only on success,
// but *machine may already have been written when the path part is refused.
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
  // One closing backslash is forgiven, so "HKCU\" means the root and "HKCU\A\" means A. A second
  // one is left in place and makes ValidPath fail.
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.find('\0') != std::string_view::npos || !ValidPath(rest)) return false;
  path->assign(rest);
  return true;
}

namespace {

// The file's lines without their breaks: "\r\n", "\n" and a lone "\r" each end a
// line (files from editors of three kinds of systems). A break at the very end
// opens no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into text, which must outlive them. Blank lines are kept as entries so that an
  // index plus one is the line number in the file.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Without this skip, "\r\n" would count as two breaks and every later error would name too
    // high a line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line whose first character after blanks is ';' or '#'.
bool IsCommentLine(std::string_view line) {
  line = TrimLeft(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// What may follow a value's data on its line: blanks, then nothing or a ';' comment.
bool OnlyCommentLeft(std::string_view rest) {
  rest = TrimLeft(rest);
  return rest.empty() || rest.front() == ';';
}

std::string TooLong() {
  return Format("value data longer than the limit of %u bytes (1 MiB)", static_cast<unsigned>(kMaxValueDataSize));
}

// Why a [KEY] name is refused (ParseKeyName said no).
std::string KeyNameProblem(std::string_view full) {
  std::string_view root = full.substr(0, full.find('\\'));
  bool machine = false;
  std::string ignored;
  // Parsing the root alone cannot fail on the path, so a refusal here means that the hive name is
  // the cause.
  if (!ParseKeyName(root, &machine, &ignored)) {
    if (root.size() > 60) root = root.substr(0, 60);
    return Format("unknown root \"%.*s\" (keys start with HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE)",
                  static_cast<int>(root.size()), root.data());
  }
  std::string_view rest = full.substr(root.size());
  // rest still begins with its first backslash, so an empty name at the start, in the middle or at
  // the end all appear as a double backslash. With NULs ruled out by ParseRegFile, length is the
  // only cause left after this test.
  if (rest.find("\\\\") != std::string_view::npos) return "malformed key name: an empty name between backslashes";
  return Format("malformed key name: a name longer than %u characters", static_cast<unsigned>(kMaxKeyNameLength));
}

// Serves for one Run, which moves the result out. The lines are views, so the text behind them
// must stay alive until Run returns.
class Parser {
 public:
  explicit Parser(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}

  RegParseResult Run();

 private:
  // Takes a zero-based index and records a one-based line. It returns false so that callers can
  // record the error and leave in one statement.
  bool Fail(size_t lineIndex, std::string msg) {
    result_.ok = false;
    result_.errorLine = static_cast<int>(lineIndex) + 1;
    result_.error = std::move(msg);
    return false;
  }
  bool KeyLine(std::string_view line);
  bool ValueLine(std::string_view line);
  bool ReadHexBytes(std::string_view rest, std::string* out);

  std::vector<std::string_view> lines_;
  size_t li_ = 0;  // the line being read
  RegParseResult result_;
  // Set by a [-KEY] line as well; deletedKey_ is what tells the two kinds of section apart.
  bool haveKey_ = false;     // inside a [key] section
  bool deletedKey_ = false;  // inside a [-key] section
  bool machine_ = false;
  std::string path_;
};

RegParseResult Parser::Run() {
  bool sawHeader = false;
  bool ok = true;
  // A continued hex value moves li_ forward itself and leaves it on its last line, so this
  // increment always lands on the first unread line.
  for (li_ = 0; ok && li_ < lines_.size(); ++li_) {
    std::string_view line = Trim(lines_[li_]);
    if (line.empty() || IsCommentLine(line)) continue;
    if (!sawHeader) {
      // The header is compared exactly, case included, after blanks are trimmed. Only blank and
      // comment lines may come before it.
      ok = line == kHeader || Fail(li_, "expected the header line REGEDIT4");
      sawHeader = true;
    } else if (line.front() == '[') {
      ok = KeyLine(line);
    } else if (line.front() == '"' || line.front() == '@') {
      ok = ValueLine(line);
    } else {
      ok = Fail(li_, "unrecognised line");
    }
  }
  if (ok && !sawHeader) Fail(0, "expected the header line REGEDIT4");
  else if (ok) result_.ok = true;
  // Operations gathered before the failing line are discarded, so a caller cannot apply half a
  // file.
  if (!result_.ok) result_.ops.clear();
  return std::move(result_);
}

bool Parser::KeyLine(std::string_view line) {
  // Only the last character closes the name, so a ']' inside it is kept: [HKCU\a]b] names the key
  // "a]b".
  if (line.back() != ']' || line.size() < 3) return Fail(li_, "a key line must be [KEY] or [-KEY]");
  std::string_view inner = line.substr(1, line.size() - 2);
  bool del = !inner.empty() && inner.front() == '-';
  if (del) inner.remove_prefix(1);
  // The hive and path go into members because the value lines that follow belong to this key.
  if (!ParseKeyName(inner, &machine_, &path_)) return Fail(li_, KeyNameProblem(inner));
  RegOp op;
  op.machine = machine_;
  op.path = path_;
  op.line = static_cast<int>(li_) + 1;
  if (del) {
    if (path_.empty()) return Fail(li_, "a hive root cannot be deleted");
    op.kind = RegOp::Kind::DeleteKeyTree;
  } else {
    op.kind = RegOp::Kind::CreateKey;
  }
  result_.ops.push_back(std::move(op));
  haveKey_ = true;
  deletedKey_ = del;
  return true;
}

bool Parser::ValueLine(std::string_view line) {
  if (!haveKey_) return Fail(li_, "a value before the first [KEY] line");
  if (deletedKey_) return Fail(li_, "a value inside a deleted [-KEY] section");
  RegOp op;
  op.machine = machine_;
  op.path = path_;
  op.line = static_cast<int>(li_) + 1;
  op.kind = RegOp::Kind::SetValue;
  std::string error;
  // For '@' the name stays empty, which is how the default value is named. A quoted empty name
  // ends up the same.
  size_t used = 1;  // '@'
  if (line.front() == '"') {
    used = ReadQuoted(line, &op.name, &error);
    if (!used) return Fail(li_, error);
  }
  if (op.name.size() > kMaxValueNameLength) return Fail(li_, "value name longer than 255 characters");
  std::string_view rest = TrimLeft(line.substr(used));
  if (rest.empty() || rest.front() != '=') return Fail(li_, "expected '=' after the value name");
  rest = TrimLeft(rest.substr(1));

  if (!rest.empty() && rest.front() == '-') {
    if (!OnlyCommentLeft(rest.substr(1))) return Fail(li_, "unexpected text after '-' (a comment starts with ';')");
    op.kind = RegOp::Kind::DeleteValue;
  } else if (!rest.empty() && rest.front() == '"') {
    size_t n = ReadQuoted(rest, &op.data, &error);
    if (!n) return Fail(li_, error);
    if (!OnlyCommentLeft(rest.substr(n))) return Fail(li_, "unexpected text after the string (a comment starts with ';')");
    op.type = REG_SZ;
    // The terminating NUL counts towards the limit, so the text itself can be at most one byte
    // shorter than the limit.
    op.data.push_back('\0');
    if (op.data.size() > kMaxValueDataSize) return Fail(li_, TooLong());
  } else if (rest.size() >= 6 && EqualsNoCase(rest.substr(0, 6), "dword:")) {
    std::string_view digits = TrimLeft(rest.substr(6));
    size_t n = 0;
    // Each digit shifts the value by four bits: "1f" gives 1, then 1 * 16 + 15 = 31. A longer run
    // of digits overflows harmlessly, since the digit count is tested before v is used.
    DWORD v = 0;
    while (n < digits.size() && HexValue(digits[n]) >= 0) v = v * 16 + static_cast<DWORD>(HexValue(digits[n++]));
    if (n == 0 || n > 8) return Fail(li_, "dword: takes 1 to 8 hexadecimal digits");
    if (!OnlyCommentLeft(digits.substr(n))) {
      return Fail(li_, "unexpected text after the dword value (dword: takes 1 to 8 hexadecimal digits; a comment "
                       "starts with ';')");
    }
    op.type = REG_DWORD;
    // The four bytes are stored in the host's own order, and FormatRegValue copies them back the
    // same way.
    op.data.assign(reinterpret_cast<const char*>(&v), 4);
  } else if (rest.size() >= 3 && EqualsNoCase(rest.substr(0, 3), "hex")) {
    std::string_view h = rest.substr(3);
    DWORD type = REG_BINARY;
    if (!h.empty() && h.front() == '(') {
      size_t close = h.find(')');
      // The position of ')' gives the digit count plus one: "(2)" closes at 2, "()" at 1 and eight
      // digits at 9.
      if (close == std::string_view::npos || close == 1 || close > 9) {
        return Fail(li_, "malformed hex(TYPE) (TYPE is 1 to 8 hexadecimal digits)");
      }
      type = 0;
      for (char c : h.substr(1, close - 1)) {
        if (HexValue(c) < 0) return Fail(li_, "malformed hex(TYPE) (TYPE is 1 to 8 hexadecimal digits)");
        type = type * 16 + static_cast<DWORD>(HexValue(c));
      }
      h.remove_prefix(close + 1);
    }
    // Anything that merely begins with "hex", such as "hexa", ends up here too.
    if (h.empty() || h.front() != ':') return Fail(li_, "expected ':' after hex");
    if (!ReadHexBytes(h.substr(1), &op.data)) return false;
    // An expandable string or a multi-string whose bytes do not end in a NUL gets
    // one, as the registry editor stores it (and as the program's readers expect).
    if ((type == REG_EXPAND_SZ || type == REG_MULTI_SZ) && (op.data.empty() || op.data.back() != '\0')) {
      op.data.push_back('\0');
      // li_ may by now be on a continuation line, so the error is tied to the line where the value
      // began.
      if (op.data.size() > kMaxValueDataSize) return Fail(op.line - 1, TooLong());
    }
    op.type = type;
  } else {
    return Fail(li_, "unknown value form (expected \"text\", dword:, hex:, hex(N): or -)");
  }
  result_.ops.push_back(std::move(op));
  return true;
}

// The comma-separated bytes of a hex value. A "\" where a byte could start
// continues the value on the next line that is neither blank nor a ';' comment
// line; that line must go on with a byte (a value cut off there is refused, as is
// a '#' line inside the value: the registry editor drops such a value, and the
// import is all or nothing). The bytes are read one by one, so a byte, a comma or
// a backslash never joins across lines. On return li_ is the value's last line.
bool Parser::ReadHexBytes(std::string_view s, std::string* out) {
  // Kept because li_ moves with each continuation, while the size error and the continuation
  // messages refer to the starting line.
  const size_t first = li_;
  out->clear();
  size_t i = 0;
  while (true) {
    // Where a byte may start: a byte, a continuation, a comment or the end.
    while (i < s.size() && IsBlank(s[i])) ++i;
    // Reaching the end here is a success, so "hex:" gives an empty value and a trailing comma
    // after the last byte is accepted.
    if (i == s.size() || s[i] == ';') return true;
    if (s[i] == '\\') {
      if (!OnlyCommentLeft(s.substr(i + 1))) {
        return Fail(li_, "unexpected text after the continuation backslash (only a ';' comment may follow it)");
      }
      while (true) {
        // A file that ends here keeps the bytes read so far.
        if (li_ + 1 >= lines_.size()) return true;
        std::string_view next = TrimLeft(lines_[++li_]);
        if (next.empty() || next.front() == ';') continue;
        if (next.front() == '#') {
          return Fail(li_, Format("a '#' line inside the hex value continued from line %zu (the registry editor "
                                  "drops the value there; only ';' comment lines may stand inside a value)",
                                  first + 1));
        }
        // Tested before the line is taken over, so that a following [KEY] or value line is
        // reported as a cut-off value instead of being read as bytes.
        if (HexValue(next.front()) < 0) {
          return Fail(li_, Format("expected hexadecimal bytes continuing the value of line %zu (the value would "
                                  "be cut off here)", first + 1));
        }
        s = next;
        i = 0;
        break;
      }
      continue;
    }
    size_t start = i;
    int v = 0;
    while (i < s.size() && i - start < 2 && HexValue(s[i]) >= 0) v = v * 16 + HexValue(s[i++]);
    // One or two digits make a byte: "1,2" gives 01 and 02, while "123" reads 12 and then fails
    // because a comma is missing before the 3.
    if (i == start) return Fail(li_, "expected a hexadecimal byte");
    out->push_back(static_cast<char>(v));
    // Checking after each byte stops an oversized value at the limit, before the rest of it is
    // collected.
    if (out->size() > kMaxValueDataSize) return Fail(first, TooLong());
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size() || s[i] == ';') return true;
    if (s[i] == '\\') return Fail(li_, "a continuation backslash may only come after a comma");
    if (s[i] != ',') return Fail(li_, "expected ',' between hexadecimal bytes");
    ++i;
  }
}

}  // namespace

RegParseResult ParseRegFile(std::string_view text) {
  RegParseResult r;
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    r.errorLine = 1;
    r.error = "a UTF-16 file (as the version 5 registry editor writes); only REGEDIT4 text files are read";
    return r;
  }
  // A UTF-8 byte order mark would otherwise stick to the first line and make the header comparison
  // fail.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Key and value names are later passed to the registry functions as C strings, which a NUL
    // would cut short, so it is refused before any parsing.
    if (lines[i].find('\0') != std::string_view::npos) {
      r.errorLine = static_cast<int>(i) + 1;
      r.error = "NUL character in the file (not a REGEDIT4 text file)";
      return r;
    }
  }
  return Parser(std::move(lines)).Run();
}

// Writes one value without a final line break. When it returns false, *out is left as it was.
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
    // The fallback keeps the type number beside the raw bytes, so data that does not fit its
    // type's short form survives: a REG_DWORD of three bytes becomes hex(4): and three bytes.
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
  // Each value is read in two calls: the first, without a buffer, yields the data size, and the
  // second fetches the data into a string of that size.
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
    // The first call replaced nameLen with the length of the name, so the full buffer size has to
    // be restored before the second.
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
  // Subkeys come after all the values because a value line belongs to the latest [KEY] line above
  // it.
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
    // Closed before the result is looked at, so a failure deep in the tree leaves no handle open
    // on the way back up.
    RegCloseKey(sub);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// The path as stored (names keep the case they were created with), whatever
// case the caller typed.
LONG StoredPath(HKEY root, const std::string& path, std::string* stored) {
  // Walks down one name at a time, comparing each part with the subkeys listed at that level:
  // "a\b" yields "A\B" if the keys were created so. An empty path skips the loop and gives the
  // root with an empty result.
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
    // Running out of subkeys means that this part of the path does not exist, so the end of the
    // listing becomes a not-found error.
    if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_FILE_NOT_FOUND;
    HKEY next = nullptr;
    if (rc == ERROR_SUCCESS) rc = RegOpenKeyEx(cur, found.c_str(), 0, KEY_READ, &next);
    // The parent is closed whether or not the child opened. After a failure cur becomes null,
    // which the close after the loop allows for; the root belongs to the caller and is never
    // closed.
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
  // Held from the path lookup to the end of the walk, so the whole export is read within one
  // transaction.
  Transaction tx(root, true);
  if (tx.status() == ERROR_FILE_NOT_FOUND) {  // no store file yet: nothing is there
    *errorText = std::string(RootName(machine)) + (path.empty() ? "" : "\\" + path) + ": " + ErrorText(tx.status());
    return tx.status();
  }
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
  // The text is built apart from *out, so a failed export leaves the caller's string untouched.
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
  // Only hives that some operation names are opened. Index 0 is the user hive and 1 the machine
  // hive.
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
  // Operations run in file order, so when a file sets the same value twice the later line wins,
  // and a key deleted and then named again starts empty.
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
        // A key that is already absent is the wanted outcome, so importing the same file twice
        // succeeds.
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        break;
      case RegOp::Kind::SetValue:
        // The key is created here as well, so a SetValue does not depend on a CreateKey earlier in
        // the list.
        rc = RegCreateKeyEx(root, op.path.c_str(), KEY_WRITE, &k, nullptr);
        if (rc == ERROR_SUCCESS) {
          // A file's value keeps its type and bytes exactly, whatever the type.
          rc = SetValueAsGiven(k, op.name.c_str(), op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                               static_cast<DWORD>(op.data.size()));
        }
        break;
      case RegOp::Kind::DeleteValue:
        // Opened and not created, so that deleting a value never brings its key into being. The
        // not-found case below covers a missing key as well as a missing value.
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
  // Commits start only after every operation has succeeded, so an error at any line returns before
  // either hive has been committed.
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
