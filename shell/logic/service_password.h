#pragma once
// The service password in tSysInfo.password. The password is a secret: the
// record keeps it only when the user asks to remember it, and then in the
// protected form of SecretStore; otherwise the field holds "" and the
// password lives in memory for this run only (ServicePasswordMemory).
//
// The field holds at most kSysInfoTextLimit bytes. The protected form grows
// with the password ("zltsec1:" + base64 of nonce, tag and text), so only
// short passwords (29 bytes or fewer) fit; a longer one is not stored, not
// cut: a cut protected form would not open again.
//
// Readers of the field go through ReadServicePassword: a protected value is
// opened, an old plain value comes back as it stands, a value that does not
// open (another user's key) comes back empty.

#include <cstddef>
#include <string>

namespace zlt {

class SecretStore;

// Bytes tSysInfo keeps of login and password; the wizard cuts the texts
// typed to this length before it uses them.
constexpr size_t kSysInfoTextLimit = 100;

// What goes into tSysInfo.password for `password` (already cut to the
// limit): the protected form when `remember` and that form fits the limit
// (and a key can be had), else "".
std::string StoredServicePassword(const std::string& password, bool remember, const SecretStore& secrets);

// The password a stored field gives back.
std::string ReadServicePassword(const std::string& stored, const SecretStore& secrets);

// The password of this run next to the stored field: what the user typed
// last in this run wins over the field (which may hold "" for a password
// that was not stored).
class ServicePasswordMemory {
 public:
  // The user left the wizard's first page with `password`; returns the
  // value for tSysInfo.password (StoredServicePassword).
  std::string Keep(const std::string& password, bool remember, const SecretStore& secrets);
  // The password to use or show: this run's, else the stored field's.
  std::string Current(const std::string& stored, const SecretStore& secrets) const;
  bool has_password() const { return kept_; }

 private:
  std::string password_;
  bool kept_ = false;
};

}  // namespace zlt
