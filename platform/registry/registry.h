// The registry store: two hives (machine and current user) of keys and typed
// values, kept in SQLite databases so that several processes (instances of the
// utility, the simulated driver, wcreg) share them safely.
//
// Semantics the program relies on:
//  - key paths use backslashes; key and value names are case-insensitive and
//    case-preserving; names longer than 255 characters (values) / 260 (key path
//    components) or containing NUL are refused with ERROR_INVALID_PARAMETER;
//  - subkeys enumerate by index in case-insensitive sorted order, values in
//    creation order, until ERROR_NO_MORE_ITEMS;
//  - deleting a key that has subkeys is refused (ERROR_KEY_HAS_CHILDREN);
//  - every public operation is one transaction.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace wc::reg {

struct KeyHandle;
using HKEY = KeyHandle*;

// Predefined root keys.
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CURRENT_USER;

enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

enum : DWORD {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

constexpr DWORD kMaxKeyNameLength = 260;
constexpr DWORD kMaxValueNameLength = 255;

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// type and data may be null. *size in: room in data; out: bytes stored (with the
// terminating NUL for REG_SZ). Too small a buffer gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes the named direct or deeper subkey, which must have no subkeys of its own.
LONG RegDeleteKey(HKEY parent, const char* subKey);
// *nameLength in: room in name (characters, with the NUL); out: characters without the NUL.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* type, BYTE* data,
                  DWORD* dataLength);
// Any out-pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength);

// Convenience forms used by the simulated driver and the tools.
LONG ReadString(HKEY root, const std::string& path, const std::string& name, std::string* out);
LONG WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
LONG ReadDword(HKEY root, const std::string& path, const std::string& name, DWORD* out);
LONG WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value);

// A short message for an error code of this layer ("key not found", ...).
std::string ErrorText(LONG code);

}  // namespace wc::reg
