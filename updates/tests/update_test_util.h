#pragma once
// Helpers shared by the update-data tests.

#include <optional>
#include <string>
#include <utility>

#include "base/cp1251.h"
#include "updates/update_error.h"

namespace zlt::testing {

// The UpdateError `f` throws, or nothing when it returns normally.
template <class F>
std::optional<UpdateError> ErrorOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const UpdateError& e) {
    return e;
  }
  return std::nullopt;
}

// The wrong-format text, as the wizard shows it (Windows-1251).
inline std::string FormatText() {
  return Utf8ToCp1251("Неверный формат данных в выбранном файле с телепрограммой.");
}

}  // namespace zlt::testing
