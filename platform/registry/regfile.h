// Registry text files in the REGEDIT4 form, as wcreg exports and imports them:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\velmor\wcpanel\Profile\Office\General]
//   "SSID"="office-net"
//   "Channel"=dword:00000006
//   "Blob"=hex:01,02,03
//   "List"=hex(7):61,00,62,00,00
//   @="the unnamed value"
//   "Gone"=-
//   [-HKEY_CURRENT_USER\Software\old]
//
// The parser is a pure function from text to a list of operations (no store is
// touched), so it can be checked on any input; ApplyRegOps then carries them out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/registry/registry.h"

namespace wc::reg {

struct RegOp {
  enum class Kind { CreateKey, DeleteKeyTree, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  bool machine = false;  // HKEY_LOCAL_MACHINE; else HKEY_CURRENT_USER
  std::string path;      // below the root; empty = the root itself
  std::string name;      // value name ("" = the unnamed value)
  DWORD type = REG_NONE;
  std::string data;      // value bytes as RegSetValueEx takes them
  int line = 0;          // where it came from (1-based)
};

struct RegParseResult {
  bool ok = false;
  std::vector<RegOp> ops;
  int errorLine = 0;  // 1-based line of the first error
  std::string error;  // what is wrong there
};

RegParseResult ParseRegFile(std::string_view text);

// "HKEY_CURRENT_USER\Software\x", "HKCU\Software\x", "HKLM", ... (root names without
// regard to case). False when the root is unknown or the path is malformed.
bool ParseKeyName(std::string_view full, bool* machine, std::string* path);
// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* RootName(bool machine);
inline HKEY RootKey(bool machine) { return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// One value as a REGEDIT4 line (without the line break; long hex data wraps with
// "\" continuations). False when the name cannot be written in this form (it
// holds a line break).
bool FormatRegValue(std::string_view name, DWORD type, std::string_view data, std::string* out);

// The key with everything below it as a REGEDIT4 file, read in one transaction.
// On failure *errorText says what could not be exported.
LONG ExportRegFile(bool machine, const std::string& path, std::string* out, std::string* errorText);

// Carries out the operations, all or nothing (one transaction per hive touched).
// On failure *failedLine is the line of the operation that failed.
LONG ApplyRegOps(const std::vector<RegOp>& ops, int* failedLine);

}  // namespace wc::reg
