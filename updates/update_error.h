#pragma once
// The one exception type of the update-data layer. `what()` is the text the
// update wizard shows on its error page (Windows-1251); `kind()` lets callers
// tell the cases apart without comparing texts.

#include <stdexcept>
#include <string>

namespace zlt {

class UpdateError : public std::runtime_error {
 public:
  enum class Kind {
    kFormat,        // wrong file header or an unknown block kind
    kSizeMismatch,  // a container decodes to a length other than its stored one
    kCrc,           // a container's decoded bytes fail their stored CRC-32
    kTruncated,     // a length read from the data runs past the end of the data
    kIo,            // an update file cannot be read
  };

  UpdateError(Kind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}

  Kind kind() const { return kind_; }

  // The fixed texts of the first three kinds.
  static UpdateError Format();
  static UpdateError SizeMismatch();
  static UpdateError Crc();

 private:
  Kind kind_;
};

}  // namespace zlt
