/*
 * Checks the text side of the registry code: parsing REGEDIT4 text into a list of operations,
 * formatting one value back into that text, and splitting a key name into its root and the path
 * below it. The tests are tables of cases run through ParseRegFile, FormatRegValue and
 * ParseKeyName, with no hive file opened. Parsing is held to exact operations, line numbers and
 * error wording. Formatting is checked by feeding its output back to the parser, so a change to
 * one side must keep the other in step.
 */
#include "platform/registry/regfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace wc::reg {
namespace {

// Gives the four bytes of v in the machine's own order, the form in which DWORD data is held in
// RegOp::data. On a little-endian machine Dw(10) is 0a 00 00 00.
std::string Dw(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(RegFileParse, AcceptsEveryValueForm) {
  const std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "\r\n"
      "; a comment\n"
      "[HKEY_CURRENT_USER\\Software\\velmor]\n"
      "\"SSID\"=\"office \\\"net\\\" \\\\x\"\n"
      "\"Channel\"=dword:0000000a\n"
      "@=\"default\"\n"
      "\"Blob\"=hex:01,ff,\\\n"
      "  10\n"
      "\"List\"=hex(7):61,00,62,00,00\n"
      "\"Empty\"=hex:\n"
      "\"Gone\"=-\n"
      "[-HKLM\\System\\Old]\n"
      "[hklm]\n";
  RegParseResult r = ParseRegFile(text);
  ASSERT_TRUE(r.ok) << r.errorLine << ": " << r.error;
  ASSERT_EQ(r.ops.size(), 10u);
  struct Expect {
    RegOp::Kind kind;
    bool machine;
    const char* path;
    const char* name;
    DWORD type;
    std::string data;
    int line;
  } expect[] = {
      {RegOp::Kind::CreateKey, false, "Software\\velmor", "", REG_NONE, "", 4},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "SSID", REG_SZ, std::string("office \"net\" \\x\0", 16), 5},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "Channel", REG_DWORD, Dw(10), 6},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "", REG_SZ, std::string("default\0", 8), 7},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "Blob", REG_BINARY, "\x01\xff\x10", 8},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "List", REG_MULTI_SZ, std::string("a\0b\0\0", 5), 10},
      {RegOp::Kind::SetValue, false, "Software\\velmor", "Empty", REG_BINARY, "", 11},
      {RegOp::Kind::DeleteValue, false, "Software\\velmor", "Gone", REG_NONE, "", 12},
      {RegOp::Kind::DeleteKeyTree, true, "System\\Old", "", REG_NONE, "", 13},
      {RegOp::Kind::CreateKey, true, "", "", REG_NONE, "", 14},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(i);
    const RegOp& op = r.ops[i];
    EXPECT_EQ(op.kind, expect[i].kind);
    EXPECT_EQ(op.machine, expect[i].machine);
    EXPECT_EQ(op.path, expect[i].path);
    EXPECT_EQ(op.name, expect[i].name);
    // Type and data are compared for SetValue alone; the REG_NONE and "" in the other rows are
    // only fillers.
    if (op.kind == RegOp::Kind::SetValue) {
      EXPECT_EQ(op.type, expect[i].type);
      EXPECT_EQ(op.data, expect[i].data);
    }
    EXPECT_EQ(op.line, expect[i].line);
  }
}

// A file ending after a continuation and values of any type with any bytes are
// accepted (regfile_grammar_test.cpp has them); the grammar's other refusals are there too.
TEST(RegFileParse, MalformedInputNamesTheLine) {
  struct Case {
    const char* text;
    int line;
    // A fragment that must occur somewhere in the error message, so the rest of the wording can
    // change freely.
    const char* says;
  } cases[] = {
      {"", 1, "REGEDIT4"},
      {"Windows Registry Editor Version 5.00\n", 1, "REGEDIT4"},
      {"REGEDIT4\n\"a\"=\"b\"\n", 2, "before the first"},
      {"REGEDIT4\n[HKEY_CLASSES_ROOT\\x]\n", 2, "root"},
      {"REGEDIT4\n[HKCU\\a\\\\b]\n", 2, "malformed"},
      {"REGEDIT4\n[HKCU\\x\n", 2, "[KEY]"},
      {"REGEDIT4\n[-HKCU]\n", 2, "hive root"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=dword:123456789\n", 3, "1 to 8"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=dword:12g\n", 3, "1 to 8"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=\"unterminated\n", 3, "closing quote"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=\"bad \\n escape\"\n", 3, "escape"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=\"x\" trailing\n", 3, "after the string"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=hex:01,zz\n", 3, "hexadecimal byte"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=hex:01 02\n", 3, "','"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=hex(:00\n", 3, "hex(TYPE)"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"=word:1\n", 3, "unknown value form"},
      {"REGEDIT4\n[HKCU\\x]\n\"a\"\n", 3, "'='"},
      {"REGEDIT4\n[HKCU\\x]\njunk\n", 3, "unrecognised"},
      {"REGEDIT4\n[-HKCU\\x]\n\"a\"=\"b\"\n", 3, "deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RegParseResult r = ParseRegFile(c.text);
    EXPECT_FALSE(r.ok);
    // A failure discards everything, even the valid [HKCU\x] line before the bad one, so a caller
    // can't apply half a file.
    EXPECT_TRUE(r.ops.empty());
    EXPECT_EQ(r.errorLine, c.line);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  // A value name of 256 characters is one over the limit, and a key part of 261 is one over its
  // own; both must fail at the line they stand on.
  std::string longName = "REGEDIT4\n[HKCU\\x]\n\"" + std::string(256, 'n') + "\"=\"v\"\n";
  EXPECT_EQ(ParseRegFile(longName).errorLine, 3);
  std::string longKey = "REGEDIT4\n[HKCU\\" + std::string(261, 'k') + "]\n";
  EXPECT_EQ(ParseRegFile(longKey).errorLine, 2);
  EXPECT_EQ(ParseRegFile(std::string("REGEDIT4\n[HKCU\\x]\n\"a\"=\"b\0\"\n", 22)).errorLine, 3);
}

TEST(RegFileFormat, EveryValueReadsBackAsWritten) {
  std::string big;
  // The cast wraps after 255, so the data holds every byte value once and then 0 to 43 again. At
  // about three characters a byte, 300 bytes are far too long for one 80-column line.
  for (int i = 0; i < 300; ++i) big.push_back(static_cast<char>(i));
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    // Null means the formatter must refuse the value.
    const char* looks;  // start of the value text
  } cases[] = {
      {"SSID", REG_SZ, std::string("a \"q\" \\ b\0", 10), "\"a \\\"q\\\" \\\\ b\""},
      {"", REG_SZ, std::string("\0", 1), "\"\""},
      {"two\nlines?", REG_SZ, std::string("x\0", 2), nullptr},  // name cannot be written
      {"ctl", REG_SZ, std::string("line1\nline2\0", 12), "hex(1):6c,69"},
      {"dw", REG_DWORD, Dw(0x10100), "dword:00010100"},
      {"bin", REG_BINARY, big, "hex:00,01,02"},
      {"none", REG_NONE, "", "hex(0):"},
      {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "hex(7):61,00,62,00,00"},
      {"exp", REG_EXPAND_SZ, std::string("%P%\0", 4), "hex(2):25,50,25,00"},
      {"q\"uote\\", REG_BINARY, "\x01", "hex:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    bool ok = FormatRegValue(c.name, c.type, c.data, &line);
    ASSERT_EQ(ok, c.looks != nullptr);
    if (!ok) continue;
    EXPECT_NE(line.find(c.looks), std::string::npos) << line;
    for (size_t start = 0, nl; (nl = line.find('\n', start)) != std::string::npos; start = nl + 1) {
      EXPECT_LE(nl - start, 80u) << "long lines wrap";
    }
    // The line goes under a key header because the parser refuses a value before the first key.
    // That header makes ops[0], which leaves the value in ops[1].
    RegParseResult r = ParseRegFile("REGEDIT4\n[HKCU\\k]\n" + line + "\n");
    ASSERT_TRUE(r.ok) << r.error << "\n" << line;
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(r.ops[1].name, c.name);
    EXPECT_EQ(r.ops[1].type, c.type);
    EXPECT_EQ(r.ops[1].data, c.data);
  }
}

TEST(RegFileKeys, RootNames) {
  struct Case {
    const char* text;
    bool ok, machine;
    const char* path;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\x", true, false, "Software\\x"},
      {"hkcu\\Software\\", true, false, "Software"},
      {"HKLM", true, true, ""},
      {"HKEY_LOCAL_MACHINE\\System", true, true, "System"},
      {"HKEY_USERS\\x", false, false, ""},
      {"HKCUX\\a", false, false, ""},
      {"HKCU\\a\\\\b", false, false, ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a success that forgets to set it is
    // caught. The path starts as "unchanged" for the same reason. After a refusal neither output
    // is checked.
    bool machine = !c.machine;
    std::string path = "unchanged";
    EXPECT_EQ(ParseKeyName(c.text, &machine, &path), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(machine, c.machine) << c.text;
      EXPECT_EQ(path, c.path) << c.text;
    }
  }
}

}  // namespace
}  // namespace wc::reg
