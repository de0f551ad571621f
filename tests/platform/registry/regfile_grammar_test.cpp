// The REGEDIT4 grammar as other tools and people write it: comments, line
// endings, continued hex values and every value type number. Each accepted file
// also goes through the store and back (export, import into a fresh store,
// export again) unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/strutil.h"
#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "regtest_util.h"

namespace wc::reg {
namespace {

std::string Hex(std::string_view data) {
  std::string s;
  for (size_t i = 0; i < data.size(); ++i) s += Format(i ? ",%02x" : "%02x", static_cast<unsigned char>(data[i]));
  return s;
}

// One line per operation: "key HKCU\x", "delkey HKLM\x", "set HKCU\x|name|type|bytes", "del HKCU\x|name".
std::vector<std::string> Describe(const std::vector<RegOp>& ops) {
  std::vector<std::string> out;
  for (const RegOp& op : ops) {
    std::string key = std::string(op.machine ? "HKLM" : "HKCU") + (op.path.empty() ? "" : "\\" + op.path);
    switch (op.kind) {
      case RegOp::Kind::CreateKey: out.push_back("key " + key); break;
      case RegOp::Kind::DeleteKeyTree: out.push_back("delkey " + key); break;
      case RegOp::Kind::SetValue:
        out.push_back("set " + key + "|" + op.name + "|" + Format("%x", static_cast<unsigned>(op.type)) + "|" +
                      Hex(op.data));
        break;
      case RegOp::Kind::DeleteValue: out.push_back("del " + key + "|" + op.name); break;
    }
  }
  return out;
}

const std::string kHead = "REGEDIT4\n[HKCU\\x]\n";  // the value lines of a case start on line 3

struct Accepted {
  const char* name;
  std::string text;
  std::vector<std::string> ops;  // after the "key" operations of the [KEY] lines
};

// Files the parser takes, by class of input. Values sit below HKCU\x unless the
// case says otherwise.
std::vector<Accepted> AcceptedCases() {
  return {
      // 1. '#' starts a comment line, as ';' does.
      {"hash line before the header", "# written by hand\nREGEDIT4\n[HKCU\\x]\n\"a\"=\"b\"\n", {"set HKCU\\x|a|1|62,00"}},
      {"indented hash and semicolon lines", kHead + "  # note\n\t; other\n\"a\"=dword:00000001\n",
       {"set HKCU\\x|a|4|01,00,00,00"}},
      {"hash line between sections", "REGEDIT4\n[HKCU\\x]\n#[HKCU\\not a key]\n\"a\"=-\n", {"del HKCU\\x|a"}},
      // 2. ';' after the data is a comment.
      {"comment after a string", kHead + "\"a\"=\"b\" ;note\n", {"set HKCU\\x|a|1|62,00"}},
      {"comment right after a string", kHead + "\"a\"=\"b\";note\n", {"set HKCU\\x|a|1|62,00"}},
      {"semicolon inside a string is data", kHead + "\"a\"=\"b;c\" ; c\n", {"set HKCU\\x|a|1|62,3b,63,00"}},
      {"comment after a dword", kHead + "\"n\"=dword:00000001 ;note\n", {"set HKCU\\x|n|4|01,00,00,00"}},
      {"comment after hex bytes", kHead + "\"x\"=hex:01,02 ;note\n", {"set HKCU\\x|x|3|01,02"}},
      {"comment after a trailing comma", kHead + "\"x\"=hex:01,02,;note\n", {"set HKCU\\x|x|3|01,02"}},
      {"comment after an empty hex value", kHead + "\"x\"=hex: ;note\n", {"set HKCU\\x|x|3|"}},
      {"comment after a deletion", kHead + "\"v\"=- ;note\n@=-;n\n", {"del HKCU\\x|v", "del HKCU\\x|"}},
      // 3. A comment after the continuation backslash.
      {"comment after the backslash", kHead + "\"x\"=hex:11,22,\\;note\n  33\n", {"set HKCU\\x|x|3|11,22,33"}},
      {"blanks and comment after the backslash", kHead + "\"x\"=hex:11,\\ \t; note\n 22\n",
       {"set HKCU\\x|x|3|11,22"}},
      // 4. ';' comment lines and blank lines inside a continued value are skipped.
      {"comment lines inside a continued value", kHead + "\"x\"=hex:11,\\\n; c\n  ; d\n  22,\\\n;e\n  33\n",
       {"set HKCU\\x|x|3|11,22,33"}},
      {"blank line after the backslash", kHead + "\"x\"=hex:11,\\\n\n  22\n", {"set HKCU\\x|x|3|11,22"}},
      {"blanks-only lines after the backslash", kHead + "\"x\"=hex:11,\\\n \t\n\r\n  22\n", {"set HKCU\\x|x|3|11,22"}},
      {"blank line after a comment inside the value", kHead + "\"x\"=hex:11,\\\n;c\n\n  22\n",
       {"set HKCU\\x|x|3|11,22"}},
      {"end of file after blank lines", kHead + "\"x\"=hex:11,\\\n\n\n", {"set HKCU\\x|x|3|11"}},
      {"continuation starts on the next line", kHead + "\"x\"=hex:\\\n  01,02\n", {"set HKCU\\x|x|3|01,02"}},
      // 5. Blanks after dword:, tabs around '=' and '@'.
      {"blank after dword:", kHead + "\"n\"=dword: 0000000a\n", {"set HKCU\\x|n|4|0a,00,00,00"}},
      {"tab after dword: and after the digits", kHead + "\"n\"=dword:\t1\t\n", {"set HKCU\\x|n|4|01,00,00,00"}},
      {"tabs around '='", kHead + "\"n\"\t=\tdword:ff\n", {"set HKCU\\x|n|4|ff,00,00,00"}},
      {"tabs around '@'", kHead + "\t@\t=\t\"d\"\n", {"set HKCU\\x||1|64,00"}},
      {"upper-case forms", kHead + "\"n\"=DWORD:0000000A\n\"b\"=HEX(B):01\n", {"set HKCU\\x|n|4|0a,00,00,00", "set HKCU\\x|b|b|01"}},
      // 6. The file ends right after a continuation: the bytes read so far.
      {"end of file after the backslash", kHead + "\"x\"=hex:01,02,\\", {"set HKCU\\x|x|3|01,02"}},
      {"end of file after the backslash's line", kHead + "\"x\"=hex(7):61,00,\\\n", {"set HKCU\\x|x|7|61,00"}},
      {"end of file after comment lines", kHead + "\"x\"=hex:01,\\\n; nothing follows\n", {"set HKCU\\x|x|3|01"}},
      // 7. Line endings: LF, CR LF and CR alone, also mixed.
      {"CR-only line endings", "REGEDIT4\r\r[HKCU\\x]\r\"a\"=\"b\"\r\"x\"=hex:01,\\\r  02\r",
       {"set HKCU\\x|a|1|62,00", "set HKCU\\x|x|3|01,02"}},
      {"CR LF line endings", "REGEDIT4\r\n\r\n[HKCU\\x]\r\n\"x\"=hex:01,\\\r\n  02\r\n", {"set HKCU\\x|x|3|01,02"}},
      {"mixed line endings", "REGEDIT4\r\n[HKCU\\x]\r\"a\"=dword:2\n\"b\"=-\r", {"set HKCU\\x|a|4|02,00,00,00", "del HKCU\\x|b"}},
      // 9. Every type number is kept with its bytes as given.
      {"type b", kHead + "\"q\"=hex(b):01,02,03,04,05,06,07,08\n", {"set HKCU\\x|q|b|01,02,03,04,05,06,07,08"}},
      {"type 100, empty", kHead + "\"t\"=hex(100):\n", {"set HKCU\\x|t|100|"}},
      {"type 7fffffff", kHead + "\"t\"=hex(7fffffff):ff\n", {"set HKCU\\x|t|7fffffff|ff"}},
      {"type ffffffff", kHead + "\"t\"=hex(ffffffff):00\n", {"set HKCU\\x|t|ffffffff|00"}},
      {"empty values: hex(2) and hex(7) get their NUL", kHead + "\"s\"=hex(1):\n\"e\"=hex(2):\n\"m\"=hex(7):\n\"n\"=hex(0):\n",
       {"set HKCU\\x|s|1|", "set HKCU\\x|e|2|00", "set HKCU\\x|m|7|00", "set HKCU\\x|n|0|"}},
      // 10. An expandable string or multi-string without its final NUL gets one
      // (one only: a multi-string keeps the final empty string it lacks).
      {"expandable string without its NUL", kHead + "\"e\"=hex(2):25,50,25\n", {"set HKCU\\x|e|2|25,50,25,00"}},
      {"multi-string without its final NUL", kHead + "\"m\"=hex(7):61,00,62\n", {"set HKCU\\x|m|7|61,00,62,00"}},
      {"continued expandable string without its NUL", kHead + "\"e\"=hex(2):25,\\\n  50\n", {"set HKCU\\x|e|2|25,50,00"}},
      {"other types get no NUL", kHead + "\"b\"=hex:61\n\"s\"=hex(1):61\n", {"set HKCU\\x|b|3|61", "set HKCU\\x|s|1|61"}},
      {"multi-string without its final empty string", kHead + "\"m\"=hex(7):61,00,62,00\n",
       {"set HKCU\\x|m|7|61,00,62,00"}},
      {"multi-string with an empty string inside", kHead + "\"m\"=hex(7):61,00,00,62,00,00\n",
       {"set HKCU\\x|m|7|61,00,00,62,00,00"}},
      {"string with a NUL inside and none at the end", kHead + "\"s\"=hex(1):61,00,62\n", {"set HKCU\\x|s|1|61,00,62"}},
      {"dword of two bytes", kHead + "\"d\"=hex(4):01,02\n\"z\"=hex(4):\n", {"set HKCU\\x|d|4|01,02", "set HKCU\\x|z|4|"}},
      {"type 63", kHead + "\"a\"=hex(63):00\n", {"set HKCU\\x|a|63|00"}},
      {"string with a NUL inside", kHead + "\"a\"=hex(1):61,00,62,00\n", {"set HKCU\\x|a|1|61,00,62,00"}},
      {"end of file after a continued line", kHead + "\"a\"=hex:01,\\\n", {"set HKCU\\x|a|3|01"}},
      {"both hives", "REGEDIT4\n[HKLM\\System\\a]\n\"v\"=hex(2):25,00\n[-HKEY_CURRENT_USER\\gone]\n",
       {"set HKLM\\System\\a|v|2|25,00", "delkey HKCU\\gone"}},
  };
}

TEST(RegFileGrammar, AcceptedFilesGiveTheirOperations) {
  for (const Accepted& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    RegParseResult r = ParseRegFile(c.text);
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error;
    std::vector<std::string> got = Describe(r.ops);
    std::erase_if(got, [](const std::string& s) { return s.rfind("key ", 0) == 0; });
    EXPECT_EQ(got, c.ops);
  }
}

TEST(RegFileGrammar, RefusedFilesNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      // A comment after data starts with ';' only.
      {"hash after a string", kHead + "\"a\"=\"b\" #note\n", 3, "after the string"},
      {"text after a dword", kHead + "\"n\"=dword:1 x\n", 3, "after the dword"},
      {"text after a deletion", kHead + "\"v\"=- x\n", 3, "after '-'"},
      {"text after the backslash", kHead + "\"x\"=hex:11,\\ junk\n 22\n", 3, "after the continuation"},
      // 4. A value cut off after blank lines, and a '#' line inside a value: the
      // registry editor drops the value there, so nothing of the file is imported,
      // and the message names the line.
      {"value line after a blank line", kHead + "\"x\"=hex:11,\\\n\n\"y\"=dword:1\n", 5, "cut off here"},
      {"key line after blanks", kHead + "\"x\"=hex:11,\\\n \n\t\n[HKCU\\y]\n", 6, "continuing the value of line 3"},
      {"hash line inside a continued value", kHead + "\"x\"=hex:11,\\\n# d\n  22\n", 4, "'#' line"},
      {"indented hash line after a comment", kHead + "\"x\"=hex:11,\\\n; c\n\n  # d\n  22\n", 6, "'#' line"},
      // 5. dword: needs its digits.
      {"dword: without digits", kHead + "\"n\"=dword: \n", 3, "1 to 8"},
      {"dword: with a blank inside", kHead + "\"n\"=dword:00 01\n", 3, "after the dword"},
      // 7. Line numbers count every kind of line break.
      {"error on a CR-only line", "REGEDIT4\r[HKCU\\x]\r\rjunk\r", 4, "unrecognised"},
      {"error after mixed breaks", "REGEDIT4\r\n[HKCU\\x]\r\"a\"=\"b\"\njunk\r\n", 4, "unrecognised"},
      // 8. Continuations are read byte by byte, never joined as text.
      {"byte split across lines", kHead + "\"x\"=hex:01,7\\\n5\n", 3, "after a comma"},
      {"comma moved to the next line", kHead + "\"x\"=hex:01\\\n,02\n", 3, "after a comma"},
      {"comma missing between lines", kHead + "\"x\"=hex:01,02\\\n03\n", 3, "after a comma"},
      {"lone backslash line", kHead + "\"x\"=hex:01,\\\n\\\n02\n", 4, "continuing the value of line 3"},
      {"comma leading the next line", kHead + "\"x\"=hex:01,\\\n ,02\n", 4, "continuing the value"},
      {"value line where bytes should follow", kHead + "\"x\"=hex:01,\\\n\"y\"=dword:1\n", 4, "continuing the value"},
      {"continued string", kHead + "\"a\"=\"b\"\\\n", 3, "after the string"},
      {"continued dword", kHead + "\"n\"=dword:1\\\n2\n", 3, "after the dword"},
      {"three-digit byte on a continued line", kHead + "\"x\"=hex:01,\\\n  123\n", 4, "','"},
      // 9. Type numbers are 1 to 8 hexadecimal digits.
      {"type of nine digits", kHead + "\"t\"=hex(100000000):00\n", 3, "hex(TYPE)"},
      {"empty type", kHead + "\"t\"=hex():00\n", 3, "hex(TYPE)"},
      {"type not hexadecimal", kHead + "\"t\"=hex(1g):00\n", 3, "hex(TYPE)"},
      {"UTF-16 file", std::string("\xFF\xFE" "R\0E\0", 6), 1, "UTF-16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegParseResult r = ParseRegFile(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(r.errorLine, c.line) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(RegFileGrammar, SizeLimitIsNamedAsSuch) {
  // One byte over the limit, as a quoted string (with its NUL), as hex bytes and as
  // an expandable string (with the NUL it gets); exactly the limit is accepted.
  const std::string atLimit = kHead + "\"s\"=\"" + std::string(kMaxValueDataSize - 1, 'a') + "\"\n";
  EXPECT_TRUE(ParseRegFile(atLimit).ok);
  std::string hexOver = kHead + "\"h\"=hex:";
  for (DWORD i = 0; i <= kMaxValueDataSize; ++i) hexOver += i ? ",00" : "00";
  // An expandable string of exactly the limit without its NUL goes over with it.
  std::string expandOver = kHead + "\"e\"=hex(2):";
  for (DWORD i = 0; i < kMaxValueDataSize; ++i) expandOver += i ? ",61" : "61";
  for (const std::string& text :
       {kHead + "\"s\"=\"" + std::string(kMaxValueDataSize, 'a') + "\"\n", hexOver + "\n", expandOver + "\n"}) {
    RegParseResult r = ParseRegFile(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 3);
    EXPECT_NE(r.error.find("limit of 1048576 bytes"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("NUL"), std::string::npos) << r.error;
  }
}

// Every key and value of a hive with types and bytes, in store order.
std::string DumpHive(HKEY root) {
  std::string out;
  std::vector<std::pair<HKEY, std::string>> todo{{root, ""}};
  while (!todo.empty()) {
    auto [k, path] = todo.back();
    todo.pop_back();
    out += "[" + path + "]\n";
    for (DWORD i = 0;; ++i) {
      char name[kMaxValueNameLength + 1];
      DWORD nl = sizeof name, type = 0, size = 0;
      if (RegEnumValue(k, i, name, &nl, &type, nullptr, &size) != ERROR_SUCCESS) break;
      std::string data(size, '\0');
      nl = sizeof name;
      if (RegEnumValue(k, i, name, &nl, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) break;
      out += std::string(name, nl) + "|" + Format("%x", static_cast<unsigned>(type)) + "|" + Hex(data) + "\n";
    }
    for (DWORD i = 0;; ++i) {
      char name[kMaxKeyNameLength + 1];
      DWORD nl = sizeof name;
      if (RegEnumKeyEx(k, i, name, &nl) != ERROR_SUCCESS) break;
      HKEY sub = nullptr;
      if (RegOpenKeyEx(k, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) todo.emplace_back(sub, path + "\\" + name);
    }
    if (k != root) RegCloseKey(k);
  }
  return out;
}

class RegFileRoundTrip : public test::TempHives {
 protected:
  // Points both hives at a new pair of files.
  void FreshStores(const std::string& tag) {
    ASSERT_EQ(SetHiveFile(HKEY_CURRENT_USER, dir_ + "/" + tag + "-hkcu.db"), ERROR_SUCCESS);
    ASSERT_EQ(SetHiveFile(HKEY_LOCAL_MACHINE, dir_ + "/" + tag + "-hklm.db"), ERROR_SUCCESS);
  }
  static std::string ExportBoth() {
    std::string all, text, error;
    for (bool machine : {false, true}) {
      EXPECT_EQ(ExportRegFile(machine, "", &text, &error), ERROR_SUCCESS) << error;
      all += text;
    }
    return all;
  }
  static std::string DumpBoth() { return DumpHive(HKEY_CURRENT_USER) + "--\n" + DumpHive(HKEY_LOCAL_MACHINE); }
  static void Import(const std::string& text) {
    RegParseResult r = ParseRegFile(text);
    ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error << "\n" << text;
    int line = 0;
    ASSERT_EQ(ApplyRegOps(r.ops, &line), ERROR_SUCCESS) << "line " << line;
  }
};

TEST_F(RegFileRoundTrip, EveryAcceptedFileComesBackUnchanged) {
  int n = 0;
  for (const Accepted& c : AcceptedCases()) {
    SCOPED_TRACE(c.name);
    FreshStores(Format("a%d", n));
    Import(c.text);
    // The store holds each value's type and bytes exactly as the file gave them.
    for (const RegOp& op : ParseRegFile(c.text).ops) {
      if (op.kind != RegOp::Kind::SetValue) continue;
      HKEY k = nullptr;
      ASSERT_EQ(RegOpenKeyEx(RootKey(op.machine), op.path.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
      DWORD type = 0, size = 0;
      ASSERT_EQ(RegQueryValueEx(k, op.name.c_str(), &type, nullptr, &size), ERROR_SUCCESS);
      std::string data(size, '\0');
      ASSERT_EQ(RegQueryValueEx(k, op.name.c_str(), &type, reinterpret_cast<BYTE*>(data.data()), &size),
                ERROR_SUCCESS);
      RegCloseKey(k);
      EXPECT_EQ(type, op.type) << op.name;
      EXPECT_EQ(Hex(data), Hex(op.data)) << op.name;
    }
    const std::string exported = ExportBoth();
    const std::string stored = DumpBoth();
    FreshStores(Format("b%d", n++));
    // Each hive's export is a file of its own.
    size_t second = exported.find("REGEDIT4", 1);
    Import(exported.substr(0, second));
    Import(exported.substr(second));
    EXPECT_EQ(ExportBoth(), exported);
    EXPECT_EQ(DumpBoth(), stored);
  }
}

}  // namespace
}  // namespace wc::reg
