#include "engine/oid.h"

namespace zlt {

std::string OidText(Oid oid) {
  return "(" + std::to_string(oid & 0xFFFFu) + "," + std::to_string(oid >> 16) + ")";
}

}  // namespace zlt
