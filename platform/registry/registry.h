// The registry store: two hives (machine and current user) of keys and typed
// values, kept in SQLite databases so that several processes (instances of the
// utility, the simulated driver, wcreg) share them safely.
//
// Semantics the program relies on:
//  - key paths use backslashes; key and value names are case-insensitive and
//    case-preserving; names longer than 255 characters (values) / 260 (key path
//    components) or containing NUL are refused with ERROR_INVALID_PARAMETER; a
//    path with an empty component ("a\\\\b", or a leading backslash) is refused
//    with ERROR_BAD_PATHNAME; one trailing backslash is ignored;
//  - subkeys enumerate by index in case-insensitive sorted order, values in
//    creation order, until ERROR_NO_MORE_ITEMS;
//  - deleting a key that has subkeys is refused (ERROR_KEY_HAS_CHILDREN);
//  - every public operation is one transaction (see Transaction for batching).
//
// Files: the per-user hive is $WCPANEL_HKCU, else $XDG_CONFIG_HOME/wcpanel/hkcu.db
// (~/.config/wcpanel/hkcu.db); the machine hive is $WCPANEL_HKLM, else
// $XDG_DATA_HOME/wcpanel/hklm.db (~/.local/share/wcpanel/hklm.db). A file that is
// not a store of ours, or is damaged, is reported on stderr with its name and
// left untouched; operations then fail with ERROR_BADDB / ERROR_CANTOPEN.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace wc::reg {

struct KeyHandle;
using HKEY = KeyHandle*;

// Predefined root keys. Closing them is a no-op.
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CURRENT_USER;

enum : DWORD { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

enum : DWORD {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_DELETE = 0x10000,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_ALL_ACCESS = 0xF003F,
};

enum : DWORD { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

constexpr DWORD kMaxKeyNameLength = 260;
constexpr DWORD kMaxValueNameLength = 255;
// Largest value data accepted by RegSetValueEx.
constexpr DWORD kMaxValueDataSize = 1u << 20;

// Access rights checked on the handle: querying and enumerating values needs
// KEY_QUERY_VALUE, enumerating subkeys KEY_ENUMERATE_SUB_KEYS, setting and
// deleting values KEY_SET_VALUE, creating a missing subkey KEY_CREATE_SUB_KEY,
// deleting a subkey any of KEY_SET_VALUE / KEY_CREATE_SUB_KEY / KEY_DELETE.
// A refused right gives ERROR_ACCESS_DENIED.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD options, DWORD access, HKEY* result);
// Creates every missing key along the path.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, DWORD access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// type and data may be null. *size in: room in data; out: bytes stored (with the
// terminating NUL for REG_SZ). Too small a buffer gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size);
// Data is checked by CheckValueData; REG_SZ / REG_EXPAND_SZ are stored with one
// terminating NUL (added when missing), REG_MULTI_SZ with its final empty string.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes the named direct or deeper subkey, which must have no subkeys of its own.
LONG RegDeleteKey(HKEY parent, const char* subKey);
// *nameLength in: room in name (characters, with the NUL); out: characters without
// the NUL. When the room is too small: ERROR_MORE_DATA and *nameLength = room needed.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength);
// As RegEnumKeyEx for the name, as RegQueryValueEx for type/data/dataLength.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* type, BYTE* data,
                  DWORD* dataLength);
// Any out-pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength);

// Convenience forms used by the simulated driver and the tools. ReadString reads
// REG_SZ / REG_EXPAND_SZ (without the NUL), ReadDword REG_DWORD; another type gives
// ERROR_INVALID_DATA; a string is read up to its first NUL. The writers create
// missing keys; each call is one transaction.
LONG ReadString(HKEY root, const std::string& path, const std::string& name, std::string* out);
LONG WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
LONG ReadDword(HKEY root, const std::string& path, const std::string& name, DWORD* out);
LONG WriteDword(HKEY root, const std::string& path, const std::string& name, DWORD value);

// A short message for an error code of this layer ("key not found", ...).
std::string ErrorText(LONG code);
// The same for a failure of the hive's file, with its cause as the store last saw
// it ("store file cannot be written: database or disk is full").
std::string StoreFailureText(HKEY root, LONG code);

// ---- Store-level helpers (tools and tests) ----

// Deletes the key and everything below it in one transaction. Refuses a hive
// root (null or empty subKey on a predefined key) with ERROR_ACCESS_DENIED.
LONG DeleteKeyTree(HKEY parent, const char* subKey);

// Checks value data before it is stored: a known type (REG_NONE, REG_SZ,
// REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ), REG_DWORD of exactly 4 bytes,
// no NUL inside a REG_SZ before its end, no empty string inside a REG_MULTI_SZ, at
// most kMaxValueDataSize bytes, non-null data when size > 0. ERROR_SUCCESS or
// ERROR_INVALID_PARAMETER.
LONG CheckValueData(DWORD type, const BYTE* data, DWORD size);

// Stores the type and bytes exactly as given: any type number, no terminating NUL
// added or checked, no size rule for REG_DWORD (what an imported registry file
// holds, kept as it was so that it exports back unchanged). Only the value name,
// the access right and the kMaxValueDataSize limit are checked.
LONG SetValueAsGiven(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size);

// Re-points a hive (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE) at a file; an empty
// path returns to the environment / desktop default. Every handle opened before
// (other than the predefined roots) becomes invalid (ERROR_INVALID_HANDLE).
// ERROR_BUSY while a Transaction on that hive is open.
LONG SetHiveFile(HKEY root, const std::string& path);
// For processes that only read (wcreg get, export, list): the hives are opened
// for reading only, so a missing file reads as an empty hive (ERROR_FILE_NOT_FOUND)
// and nothing is created, and writes fail with ERROR_CANTWRITE. Without it a hive
// is opened for writing, and for reading only when its file cannot be written
// (writes then fail with ERROR_CANTWRITE and a message on stderr). Takes effect
// when a hive is next opened (before its first use, or after ReopenHives).
void SetHivesReadOnly(bool readOnly);
// The file the hive uses (resolved now if not yet open).
std::string HiveFile(HKEY root);
// Closes both hives' databases, as at process exit; the next operation opens them
// again (a restart, for tests). Handles opened before become invalid.
void ReopenHives();
// Runs SQLite's integrity check on the hive's file. ERROR_SUCCESS when sound;
// otherwise ERROR_BADDB and *detail (if given) holds what was found.
LONG CheckHive(HKEY root, std::string* detail = nullptr);

// Several operations on one hive as one transaction. While it is open, every
// operation of this thread on that hive joins it (each still all-or-nothing on
// its own); other threads and processes wait. Without Commit the destructor rolls
// back. Transactions nest (the inner ones are savepoints).
//
//   wc::reg::Transaction tx(wc::reg::HKEY_CURRENT_USER);
//   ... writes ...
//   LONG rc = tx.Commit();
//
// A read-only transaction (readOnly = true) gives a consistent view of the
// store without taking its write lock (for exports and multi-step reads).
class Transaction {
 public:
  explicit Transaction(HKEY anyKeyOfHive, bool readOnly = false);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // ERROR_SUCCESS once begun; the store error otherwise (Commit then returns it).
  LONG status() const { return status_; }
  LONG Commit();
  void Rollback();

 private:
  struct State;
  std::unique_ptr<State> state_;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace wc::reg
