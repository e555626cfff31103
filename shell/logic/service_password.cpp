/*
 * Decides what tSysInfo.password holds and what this run uses. StoredServicePassword protects the
 * password only when it is to be remembered and the protected form fits; ServicePasswordMemory
 * keeps this run's typed password ahead of the stored field.
 */
#include "shell/logic/service_password.h"

#include <optional>

#include "shell/logic/secret_store.h"

namespace zlt {

std::string StoredServicePassword(const std::string& password, bool remember, const SecretStore& secrets) {
  if (!remember) return {};
  const std::optional<std::string> protected_form = secrets.Protect(password);
  // A protected form over the limit gives "" rather than a cut value.
  if (!protected_form || protected_form->size() > kSysInfoTextLimit) return {};
  return *protected_form;
}

std::string ReadServicePassword(const std::string& stored, const SecretStore& secrets) {
  return secrets.Unprotect(stored);
}

std::string ServicePasswordMemory::Keep(const std::string& password, bool remember, const SecretStore& secrets) {
  password_ = password;
  kept_ = true;
  return StoredServicePassword(password, remember, secrets);
}

std::string ServicePasswordMemory::Current(const std::string& stored, const SecretStore& secrets) const {
  return kept_ ? password_ : ReadServicePassword(stored, secrets);
}

}  // namespace zlt
