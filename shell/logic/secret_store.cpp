#include "shell/logic/secret_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/logic/desktop_integration.h"
#include "shell/logic/program_folders.h"

namespace zlt {
namespace {

constexpr std::string_view kPrefix = "zltsec1:";
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacBytes = crypto_secretbox_MACBYTES;
static_assert(kKeyBytes == 32 && kNonceBytes == 24);

bool SodiumReady() {
  static const bool ready = ::sodium_init() >= 0;  // thread-safe once
  return ready;
}

// Wipes a buffer that held key or secret bytes when it goes.
class WipedBytes {
 public:
  explicit WipedBytes(size_t size) : bytes_(size) {}
  ~WipedBytes() { ::sodium_memzero(bytes_.data(), bytes_.size()); }
  unsigned char* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<unsigned char> bytes_;
};

// The key when `file` is a regular file of exactly kKeyBytes; else false
// with errno ENOENT when the file is missing.
bool ReadKey(const std::string& file, unsigned char* key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kKeyBytes);
  size_t done = 0;
  while (ok && done < kKeyBytes) {
    const ssize_t n = ::read(fd, key + done, kKeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  ::close(fd);
  if (!ok) errno = EINVAL;
  return ok;
}

bool WriteKey(int fd, const unsigned char* key) {
  size_t done = 0;
  while (done < kKeyBytes) {
    const ssize_t n = ::write(fd, key + done, kKeyBytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return ::fsync(fd) == 0;
}

// Puts a fresh key into `file` unless one is there already. The key is
// written to a temporary file first (mkstemp: O_CREAT | O_EXCL, mode 0600)
// and linked into place, so that a guide starting at the same moment finds
// either no key file or a whole one, and whichever link comes first wins;
// the loser then reads the winner's key. Where the file system has no hard
// links the key file itself is made with O_CREAT | O_EXCL.
bool MakeKeyFile(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(file.substr(0, slash))) return false;
  WipedBytes key(kKeyBytes);
  ::randombytes_buf(key.data(), key.size());

  std::string temp = file + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && WriteKey(fd, key.data());
  ok = ::close(fd) == 0 && ok;
  bool linked = ok && ::link(temp.c_str(), file.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temp.c_str());
  if (linked || (ok && link_error == EEXIST)) return true;
  if (!ok || (link_error != EPERM && link_error != EOPNOTSUPP && link_error != ENOSYS)) return false;

  fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;
  ok = WriteKey(fd, key.data());
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(file.c_str());
  return ok;
}

}  // namespace

std::string SecretStore::DefaultKeyFile() {
  return XdgFolders::FromEnvironment().config_home + "/zeltravia-vure/secret.key";
}

SecretStore::SecretStore(std::string key_file) : key_file_(std::move(key_file)) {}

bool SecretStore::IsProtected(const std::string& stored) {
  return stored.compare(0, kPrefix.size(), kPrefix) == 0;
}

bool SecretStore::LoadKey(bool create, unsigned char* key) const {
  if (ReadKey(key_file_, key)) return true;
  if (!create || errno != ENOENT) return false;  // a damaged key file is kept as it is
  return MakeKeyFile(key_file_) && ReadKey(key_file_, key);
}

std::optional<std::string> SecretStore::Protect(const std::string& plain) const {
  if (!SodiumReady()) return std::nullopt;
  WipedBytes key(kKeyBytes);
  if (!LoadKey(true, key.data())) return std::nullopt;

  // nonce | box (MAC, then the ciphertext)
  std::vector<unsigned char> sealed(kNonceBytes + kMacBytes + plain.size());
  ::randombytes_buf(sealed.data(), kNonceBytes);
  ::crypto_secretbox_easy(sealed.data() + kNonceBytes,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          sealed.data(), key.data());

  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  ::sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return std::string(kPrefix) + text;
}

std::string SecretStore::Unprotect(const std::string& stored) const {
  if (!IsProtected(stored)) return stored;
  if (!SodiumReady()) return {};
  const std::string_view text = std::string_view(stored).substr(kPrefix.size());

  std::vector<unsigned char> sealed(text.size() / 4 * 3 + 3);
  size_t sealed_size = 0;
  const char* end = nullptr;
  if (::sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr,
                          &sealed_size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || sealed_size < kNonceBytes + kMacBytes)
    return {};

  WipedBytes key(kKeyBytes);
  if (!LoadKey(false, key.data())) return {};
  WipedBytes plain(sealed_size - kNonceBytes - kMacBytes);
  if (::crypto_secretbox_open_easy(plain.data(), sealed.data() + kNonceBytes,
                                   sealed_size - kNonceBytes, sealed.data(), key.data()) != 0)
    return {};
  return std::string(reinterpret_cast<const char*>(plain.data()), plain.size());
}

}  // namespace zlt
