/*
 * Builds the UpdateError values of the three kinds that have fixed texts; the format text is
 * converted to Windows-1251 once, on the first call, and then reused.
 */
#include "updates/update_error.h"

#include "base/cp1251.h"

namespace zlt {

UpdateError UpdateError::Format() {
  static const std::string text =
      Utf8ToCp1251("Неверный формат данных в выбранном файле с телепрограммой.");
  return UpdateError(Kind::kFormat, text);
}

UpdateError UpdateError::SizeMismatch() {
  return UpdateError(Kind::kSizeMismatch, "Decompression Error: Size Mismatch !");
}

UpdateError UpdateError::Crc() { return UpdateError(Kind::kCrc, "CRC Decompression Error !"); }

}  // namespace zlt
