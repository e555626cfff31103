#pragma once
// SecretStore: protects a secret (the proxy password) for the current user
// before it goes into the settings file. libsodium's crypto_secretbox with a
// random 32-byte key kept in a per-user key file of mode 0600, made on first
// use (its folder with mode 0700). The key file appears whole or not at all
// (a temporary file linked into place), so guides starting together agree
// on one key; a key file that is there but not 32 bytes is left alone.
// Threading: a store may be used from several threads at once.
//
// Protected form: "zltsec1:" followed by the base64 (standard alphabet,
// with padding) of the 24-byte nonce and the box. A fresh nonce is drawn
// for every Protect.
//
// Unprotect takes what the settings file holds: a value without the prefix
// is a plain value from an old file and comes back as it stands; a value
// with the prefix that does not open (another user's key, a damaged value,
// no key file) comes back empty. Nothing is ever logged or thrown with the
// secret in it.

#include <optional>
#include <string>

namespace zlt {

class SecretStore {
 public:
  // The key file of the current user: $XDG_CONFIG_HOME (else
  // $HOME/.config) + "/zeltravia-vure/secret.key".
  static std::string DefaultKeyFile();

  explicit SecretStore(std::string key_file);

  // The protected form; nullopt when no key can be had (the key file cannot
  // be made or read, or is not 32 bytes) — the caller then stores nothing.
  std::optional<std::string> Protect(const std::string& plain) const;
  std::string Unprotect(const std::string& stored) const;

  static bool IsProtected(const std::string& stored);

 private:
  // Reads the key, making the file when `create` and it is missing.
  bool LoadKey(bool create, unsigned char* key) const;

  std::string key_file_;
};

}  // namespace zlt
