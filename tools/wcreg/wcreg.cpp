// wcreg: inspect, back up and restore the settings store from the command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/strutil.h"
#include "platform/base/toolopts.h"
#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"

using namespace wc::reg;

namespace {

// Turns one command line into operations on the two settings hives. main handles the options
// first, because the hive files and the read-only mode must be set before a command opens the
// store. The command functions check their argument count, and those that take a KEY split it into
// a machine flag and a path below that hive's root. import and set both describe their changes as
// RegOp entries and hand them to ApplyRegOps, while the others call the registry functions more
// directly. Results go to standard output and messages to standard error, and the values here
// become the exit status of the process.
enum Exit { kOk = 0, kNotFound = 1, kUsage = 2, kStoreError = 3 };

const char kHelp[] =
    "Usage: wcreg [--hkcu FILE] [--hklm FILE] COMMAND ...\n"
    "       wcreg --help | --version\n"
    "\n"
    "Commands:\n"
    "  export KEY [FILE]           write KEY and everything below it as REGEDIT4 text\n"
    "                              (to FILE, or to standard output)\n"
    "  import FILE                 apply a REGEDIT4 file (\"-\" = standard input), all or nothing\n"
    "  get KEY NAME                print one value (\"\" names the unnamed value)\n"
    "  set KEY NAME TYPE VALUE...  store a value, creating KEY; TYPE is one of\n"
    "                                sz        VALUE is the text\n"
    "                                expand_sz VALUE is the text\n"
    "                                dword     VALUE is decimal or 0x-hexadecimal\n"
    "                                multi_sz  each further VALUE is one string\n"
    "                                binary    VALUE is hex bytes (\"0a1b2c\" or \"0a,1b,2c\")\n"
    "  delete KEY [NAME]           delete one value, or KEY with everything below it\n"
    "  list KEY                    print KEY's subkeys (ending in \\) and its values\n"
    "\n"
    "KEY starts with HKEY_CURRENT_USER (HKCU) or HKEY_LOCAL_MACHINE (HKLM), e.g.\n"
    "  wcreg export HKCU\\Software\\velmor\\wcpanel profiles.reg\n"
    "\n"
    "The store files are $WCPANEL_HKCU (default $XDG_CONFIG_HOME/wcpanel/hkcu.db) and\n"
    "$WCPANEL_HKLM (default $XDG_DATA_HOME/wcpanel/hklm.db); --hkcu / --hklm override them.\n"
    "\n"
    "Exit status: 0 done, 1 key or value not found, 2 usage or file format error,\n"
    "3 store error.\n";

int Usage(const std::string& why) {
  std::cerr << "wcreg: " << why << "\n(wcreg --help shows the usage)\n";
  return kUsage;
}

// A word starting with '-' is never taken as a file name.
int NotAFile(const std::string& why, const std::string& word) {
  return Usage(why + ", not the option \"" + word + "\" (write ./" + word + " for a file of that name)");
}

int StoreFailure(const std::string& what, LONG rc) {
  // The store file's own fault, with its file and cause: the key names its hive.
  const bool machine = what.rfind("HKLM", 0) == 0 || what.rfind("HKEY_LOCAL_MACHINE", 0) == 0;
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  std::cerr << "wcreg: " << what << ": " << StoreFailureText(root, rc) << " (code " << rc << ")\n";
  return rc == ERROR_FILE_NOT_FOUND ? kNotFound : kStoreError;
}

bool Key(const std::string& text, bool* machine, std::string* path) { return ParseKeyName(text, machine, path); }

// Called once Key has refused the text, only to choose the more helpful message. For HKCU\a\\b the
// part before the first backslash, HKCU, parses by itself, so the path is blamed; for HKXX\a it
// does not, so the root is blamed.
int BadKey(const std::string& text) {
  // A known root with a bad path below it is told apart from an unknown root.
  bool machine = false;
  std::string ignored;
  // Without a backslash find returns npos, and substr then yields the whole text.
  const std::string root = text.substr(0, text.find('\\'));
  if (ParseKeyName(root, &machine, &ignored)) {
    return Usage("not a key name: \"" + text + "\" (empty key name between backslashes, or one longer than " +
                 std::to_string(kMaxKeyNameLength) + " characters)");
  }
  return Usage("not a key name: \"" + text + "\" (keys start with HKEY_CURRENT_USER, HKCU, HKEY_LOCAL_MACHINE or HKLM)");
}

// Value names the store cannot hold are a usage error, not a store failure.
bool ValueNameFits(const std::string& name) { return name.size() <= kMaxValueNameLength; }

int BadValueName() {
  return Usage("value NAME longer than " + std::to_string(kMaxValueNameLength) + " characters");
}

// Reads until end of file, so pipes and other input without a known size work too. On failure *out
// may hold the part read so far; use it only when the result is true.
bool ReadAll(const std::string& file, std::string* out, std::string* error) {
  int fd = file == "-" ? 0 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  out->clear();
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read is no error; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      // The error text is taken before this close, which could change errno. Standard input was
      // not opened here and is left open.
      if (fd != 0) ::close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  if (fd != 0) ::close(fd);
  return true;
}

// Where a symbolic link finally points (the path itself when it is no link), so
// that writing through the link replaces its target and keeps the link.
std::string FollowLinks(std::string path) {
  // The hop limit ends a circle of links. The path reached by then is returned as it is.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    // Some file systems report size 0 for a link, hence the 4096 fallback. The extra byte shows
    // truncation: a 10-byte target gets an 11-byte buffer, and an answer that fills all 11 means
    // the link has grown since lstat, so following stops.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
    target.resize(static_cast<size_t>(n));
    // A relative target counts from the directory of the link, not from the working directory:
    // /a/b/link pointing to ../c becomes /a/b/../c.
    if (target[0] != '/') {
      size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

// Writes the whole file or nothing: a temporary beside it, then a rename. The
// file may hold stored keys, so only the user may read it.
bool WriteFileAtomically(const std::string& name, const std::string& text, std::string* error) {
  const std::string file = FollowLinks(name);
  // The temporary must be in the target's own directory, since rename cannot cross file systems.
  // mkstemp replaces the six X characters in place and creates the file with mode 0600, which the
  // final file keeps after the rename.
  std::string tmp = file + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    // write may take only part of the text; the loop goes on from the first byte not yet written.
    done += static_cast<size_t>(n);
  }
  // The data is forced to disk before the rename, so that a crash cannot leave the final name on a
  // file whose contents never arrived.
  bool ok = done == text.size() && ::fsync(fd) == 0;
  if (!ok) *error = std::strerror(errno);
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
    *error = std::strerror(errno);
    ok = false;
  }
  // Whatever step failed, the temporary is removed and an existing target stays as it was.
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

int CmdExport(const std::vector<std::string>& a) {
  if (a.size() < 1 || a.size() > 2) return Usage("export takes KEY [FILE]");
  if (a.size() == 2 && wc::LooksLikeOption(a[1])) return NotAFile("export takes KEY [FILE]", a[1]);
  bool machine = false;
  std::string path;
  if (!Key(a[0], &machine, &path)) return BadKey(a[0]);
  std::string text, error;
  LONG rc = ExportRegFile(machine, path, &text, &error);
  if (rc != ERROR_SUCCESS) {
    std::cerr << "wcreg: " << error << "\n";
    return rc == ERROR_FILE_NOT_FOUND ? kNotFound : kStoreError;
  }
  if (a.size() == 1 || a[1] == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? kOk : kStoreError;
  }
  if (!WriteFileAtomically(a[1], text, &error)) {
    std::cerr << "wcreg: cannot write " << a[1] << ": " << error << "\n";
    return kStoreError;
  }
  return kOk;
}

int CmdImport(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("import takes FILE");
  if (wc::LooksLikeOption(a[0])) return NotAFile("import takes FILE", a[0]);
  std::string text, error;
  if (!ReadAll(a[0], &text, &error)) {
    std::cerr << "wcreg: cannot read " << a[0] << ": " << error << "\n";
    return kUsage;
  }
  RegParseResult parsed = ParseRegFile(text);
  if (!parsed.ok) {
    std::cerr << "wcreg: " << a[0] << ":" << parsed.errorLine << ": " << parsed.error << "; nothing imported\n";
    return kUsage;
  }
  int line = 0;
  LONG rc = ApplyRegOps(parsed.ops, &line);
  if (rc != ERROR_SUCCESS) {
    std::string where = line ? wc::Format("%s:%d", a[0].c_str(), line) : a[0];
    std::cerr << "wcreg: " << where << ": " << ErrorText(rc) << " (code " << rc << "); nothing imported\n";
    return kStoreError;
  }
  return kOk;
}

// Prints by type, and falls back to comma-separated hex for the rest, including a REG_DWORD that
// is not 4 bytes long.
void PrintValue(DWORD type, const std::string& data) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Going through c_str cuts the text at its first zero byte, so the stored terminator is not
    // printed.
    std::cout << std::string(data.c_str()) << "\n";
  } else if (type == REG_DWORD && data.size() == 4) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), 4);
    std::cout << v << "\n";
  } else if (type == REG_MULTI_SZ) {
    // An empty string ends the list. For "a\0bc\0\0" the items start at 0 and 2, and the zero at
    // position 5 stops the loop. If the last terminator is absent, std::string's own one bounds
    // the item and pos moves past the size.
    for (size_t pos = 0; pos < data.size() && data[pos] != '\0';) {
      std::string item(data.c_str() + pos);
      std::cout << item << "\n";
      pos += item.size() + 1;
    }
  } else {
    std::string hex;
    for (size_t i = 0; i < data.size(); ++i) {
      // The cast keeps bytes from 0x80 up from being sign-extended, which would print ff as
      // ffffffff. Bytes 0a 1b give "0a,1b", a form that set accepts for binary.
      hex += wc::Format(i ? ",%02x" : "%02x", static_cast<unsigned char>(data[i]));
    }
    std::cout << hex << "\n";
  }
}

int CmdGet(const std::vector<std::string>& a) {
  if (a.size() != 2) return Usage("get takes KEY NAME");
  bool machine = false;
  std::string path;
  if (!Key(a[0], &machine, &path)) return BadKey(a[0]);
  if (!ValueNameFits(a[1])) return BadValueName();
  HKEY k = nullptr;
  LONG rc = RegOpenKeyEx(RootKey(machine), path.c_str(), 0, KEY_READ, &k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0], rc);
  DWORD type = 0, size = 0;
  std::string data;
  // The value may change between the size probe and the read; try again then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // With no buffer the call reports only the type and the size.
    rc = RegQueryValueEx(k, a[1].c_str(), &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    data.assign(size, '\0');
    // size goes in as the room in the buffer and comes back as the bytes delivered.
    // ERROR_MORE_DATA means the value grew in between; after five such rounds it is reported as a
    // store error.
    rc = RegQueryValueEx(k, a[1].c_str(), &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc != ERROR_MORE_DATA) break;
  }
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0] + " \"" + a[1] + "\"", rc);
  // The value may also have shrunk since the probe, so the spare zero bytes are cut off.
  data.resize(size);
  PrintValue(type, data);
  return kOk;
}

// Separators are dropped before the digits are paired, so "0a,1b" and "0a1b" both give the bytes
// 0a 1b. An odd number of digits is refused; empty text is accepted and gives no bytes.
bool ParseHexBytes(const std::string& text, std::string* out) {
  out->clear();
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    out->push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Converts VALUE into the stored byte form of its type, checks it, and applies it as a single
// RegOp. Everything refused before ApplyRegOps returns the usage status and leaves the store
// unchanged.
int CmdSet(const std::vector<std::string>& a) {
  if (a.size() < 3) return Usage("set takes KEY NAME TYPE VALUE...");
  bool machine = false;
  std::string path;
  if (!Key(a[0], &machine, &path)) return BadKey(a[0]);
  if (!ValueNameFits(a[1])) return BadValueName();
  const std::string type = wc::ToLowerAscii(a[2]);
  std::vector<std::string> values(a.begin() + 3, a.end());
  DWORD t = REG_NONE;
  std::string data;
  if (type == "sz" || type == "expand_sz") {
    if (values.size() != 1) return Usage(type + " takes one VALUE");
    t = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    // Strings are stored with their terminating zero, so an empty VALUE becomes one zero byte
    // rather than no data.
    data = values[0] + std::string(1, '\0');
  } else if (type == "dword") {
    if (values.size() != 1) return Usage("dword takes one VALUE");
    const std::string& v = values[0];
    char* end = nullptr;
    errno = 0;
    // The prefix counts only with something after it: a bare "0x" is read as decimal, stops at the
    // x and is refused. Base 10 is given explicitly, so "010" is ten and not octal eight.
    bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    unsigned long long n = std::strtoull(v.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // *end catches trailing text such as "12ab", errno a number too large for 64 bits, and the
    // comparison one that needs more than 32, such as 4294967296.
    if (v.empty() || *end || errno || n > 0xFFFFFFFFull || v[0] == '-') {
      return Usage("dword VALUE must be a number from 0 to 4294967295 (decimal or 0x-hex)");
    }
    DWORD d = static_cast<DWORD>(n);
    t = REG_DWORD;
    data.assign(reinterpret_cast<const char*>(&d), 4);
  } else if (type == "multi_sz") {
    t = REG_MULTI_SZ;
    for (const std::string& v : values) {
      // An empty string would look like the end of the list and hide the strings after it.
      if (v.empty()) return Usage("multi_sz strings cannot be empty");
      data += v + std::string(1, '\0');
    }
    // A second zero closes the list: "ab" and "c" are stored as ab\0c\0\0, 6 bytes. With no VALUE
    // at all the data is this single zero.
    data.push_back('\0');
  } else if (type == "binary") {
    if (values.size() != 1) return Usage("binary takes one VALUE");
    if (!ParseHexBytes(values[0], &data)) return Usage("binary VALUE must be pairs of hexadecimal digits");
    t = REG_BINARY;
  } else {
    return Usage("unknown TYPE \"" + a[2] + "\" (sz, expand_sz, dword, multi_sz, binary)");
  }
  // Checked here so that unsuitable data is reported as a usage error instead of as a failure of
  // the store.
  if (CheckValueData(t, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())) !=
      ERROR_SUCCESS) {
    return Usage("VALUE not acceptable for " + type);
  }
  RegOp op;
  op.kind = RegOp::Kind::SetValue;
  op.machine = machine;
  op.path = path;
  op.name = a[1];
  op.type = t;
  op.data = data;
  LONG rc = ApplyRegOps({op}, nullptr);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0] + " \"" + a[1] + "\"", rc);
  return kOk;
}

int CmdDelete(const std::vector<std::string>& a) {
  if (a.size() < 1 || a.size() > 2) return Usage("delete takes KEY [NAME]");
  bool machine = false;
  std::string path;
  if (!Key(a[0], &machine, &path)) return BadKey(a[0]);
  if (a.size() == 1) {
    // An empty path is the hive itself, and deleting its tree would wipe every setting in it.
    // Deleting a single value directly under the root is still allowed below.
    if (path.empty()) return Usage("refusing to delete the hive root " + std::string(RootName(machine)));
    LONG rc = DeleteKeyTree(RootKey(machine), path.c_str());
    if (rc != ERROR_SUCCESS) return StoreFailure(a[0], rc);
    return kOk;
  }
  if (!ValueNameFits(a[1])) return BadValueName();
  HKEY k = nullptr;
  LONG rc = RegOpenKeyEx(RootKey(machine), path.c_str(), 0, KEY_WRITE, &k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0], rc);
  rc = RegDeleteValue(k, a[1].c_str());
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0] + " \"" + a[1] + "\"", rc);
  return kOk;
}

int CmdList(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("list takes KEY");
  bool machine = false;
  std::string path;
  if (!Key(a[0], &machine, &path)) return BadKey(a[0]);
  // Lives until the function returns and so spans both loops, which walk the key by index and
  // depend on the entries not shifting between calls.
  Transaction tx(RootKey(machine), true);
  HKEY k = nullptr;
  LONG rc = RegOpenKeyEx(RootKey(machine), path.c_str(), 0, KEY_READ, &k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0], rc);
  // Output is collected first and printed at the end, so a failure halfway prints no partial list.
  std::string out;
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    char name[kMaxKeyNameLength + 1];
    DWORD len = sizeof name;
    rc = RegEnumKeyEx(k, i, name, &len);
    if (rc == ERROR_SUCCESS) out += std::string(name, len) + "\\\n";
  }
  // Running out of items is the normal end of the loop. It is turned back into success because the
  // next loop starts only on ERROR_SUCCESS.
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  for (DWORD i = 0; rc == ERROR_SUCCESS; ++i) {
    char name[kMaxValueNameLength + 1];
    DWORD len = sizeof name, type = 0, size = 0;
    rc = RegEnumValue(k, i, name, &len, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    std::string data(size, '\0');
    // The first call replaced len with the length of the name, so the full room has to be given
    // again before the second.
    len = sizeof name;
    rc = RegEnumValue(k, i, name, &len, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc != ERROR_SUCCESS) break;
    data.resize(size);
    std::string line;
    if (!FormatRegValue(std::string_view(name, len), type, data, &line)) line = "(a value whose name holds a line break)";
    out += line + "\n";
  }
  if (rc == ERROR_NO_MORE_ITEMS) rc = ERROR_SUCCESS;
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return StoreFailure(a[0], rc);
  std::cout << out;
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    const std::string opt = args[i];
    if (opt == "--help" || opt == "-h") {
      std::cout << kHelp;
      return kOk;
    }
    if (opt == "--version") {
      wc::PrintToolVersion("wcreg");
      return kOk;
    }
    if (opt == "--hkcu" || opt == "--hklm") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Usage(opt + " takes FILE");
      if (wc::LooksLikeOption(args[i + 1])) return NotAFile(opt + " takes FILE", args[i + 1]);
      SetHiveFile(opt == "--hkcu" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, args[i + 1]);
      i += 2;
      continue;
    }
    if (opt == "--") {
      ++i;
      break;
    }
    return Usage("unknown option " + opt);
  }
  if (i >= args.size()) return Usage("no command given");
  const std::string cmd = args[i];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  if (cmd == "help") {
    std::cout << kHelp;
    return kOk;
  }
  // Commands that only read open the store for reading: a read-only store can be
  // read, and a missing one is not created.
  if (cmd == "export" || cmd == "get" || cmd == "list") SetHivesReadOnly(true);
  if (cmd == "export") return CmdExport(rest);
  if (cmd == "import") return CmdImport(rest);
  if (cmd == "get") return CmdGet(rest);
  if (cmd == "set") return CmdSet(rest);
  if (cmd == "delete") return CmdDelete(rest);
  if (cmd == "list") return CmdList(rest);
  return Usage("unknown command \"" + cmd + "\"");
}
