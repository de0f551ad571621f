/*
 * Turns 16-byte WEP key blocks into their stored form and back with a keyed Feistel network, and
 * keeps the per-user secret that keys it. A caller takes the path from KeySecretPath, gets the
 * secret with LoadOrCreateKeySecret, and passes it to TransformKeyBlock. The secret has to stay
 * the same between runs, since a block encoded under one secret does not decode under another.
 */
#include "nmdriver/KeyCipher.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <cerrno>
#include <filesystem>

#include "platform/registry/registry.h"

namespace wc::nm {

namespace {

using Half = std::array<std::uint8_t, 8>;

// The round number goes into the MAC before the half block, so the four rounds differ although
// they share one secret. The first 8 of the digest's 32 bytes are kept, the size of a half.
Half Round(const KeyBlock& secret, int round, const Half& half) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256,
                                 QByteArray(reinterpret_cast<const char*>(secret.data()), 16));
  const char r = static_cast<char>(round);
  mac.addData(&r, 1);
  mac.addData(reinterpret_cast<const char*>(half.data()), 8);
  const QByteArray digest = mac.result();
  Half out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(digest[static_cast<qsizetype>(i)]);
  return out;
}

// Checks the open descriptor, not the path, so the file tested is the file read. An end of file
// before 16 bytes counts as failure.
bool ReadSecret(int fd, KeyBlock* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size != 16) return false;
  std::size_t got = 0;
  while (got < out->size()) {
    const ssize_t n = ::read(fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

KeyBlock TransformKeyBlock(const KeyBlock& secret, bool decode, const KeyBlock& in) {
  Half l{}, r{};
  std::copy(in.begin(), in.begin() + 8, l.begin());
  std::copy(in.begin() + 8, in.end(), r.begin());
  for (int i = 0; i < 4; ++i) {
    // Decoding runs rounds 3, 2, 1, 0. Round itself is not inverted: after encoding, the left half
    // is the old right half, so the same F value can be computed again and XORed away.
    const int round = decode ? 3 - i : i;
    // Encoding maps (L, R) to (R, L ^ F(R)); decoding undoes one round at a time.
    const Half f = Round(secret, round, decode ? l : r);
    Half next{};
    if (decode) {
      for (std::size_t k = 0; k < 8; ++k) next[k] = r[k] ^ f[k];
      r = l;
      l = next;
    } else {
      for (std::size_t k = 0; k < 8; ++k) next[k] = l[k] ^ f[k];
      l = r;
      r = next;
    }
  }
  KeyBlock out{};
  std::copy(l.begin(), l.end(), out.begin());
  std::copy(r.begin(), r.end(), out.begin() + 8);
  return out;
}

std::optional<KeyBlock> LoadOrCreateKeySecret(const std::string& path) {
  if (path.empty()) return std::nullopt;
  KeyBlock secret{};
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    const bool ok = ReadSecret(fd, &secret);
    ::close(fd);
    if (ok) return secret;
    // An existing file that fails the checks is left alone; a new secret would make the keys
    // stored under the old one undecodable.
    return std::nullopt;
  }
  if (errno != ENOENT) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (::getrandom(secret.data(), secret.size(), 0) != static_cast<ssize_t>(secret.size())) return std::nullopt;
  // Made under a temporary name and linked into place, so no reader ever sees a part-written file.
  const std::string temp = path + ".new";
  ::unlink(temp.c_str());
  fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  // The bytes are flushed before the final name exists.
  const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  // link() fails when another process made the file first: its secret wins.
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (linked) return secret;
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const bool ok = ReadSecret(fd, &secret);
  ::close(fd);
  return ok ? std::optional<KeyBlock>(secret) : std::nullopt;
}

std::string KeySecretPath() {
  const std::string hive = wc::reg::HiveFile(wc::reg::HKEY_CURRENT_USER);
  if (hive.empty()) return "";
  return (std::filesystem::path(hive).parent_path() / "nm-key-secret").string();
}

}  // namespace wc::nm
