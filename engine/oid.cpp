/*
 * Formats an OID as its raw 16-bit halves in decimal, low half first.
 */
#include "engine/oid.h"

namespace zlt {

std::string OidText(Oid oid) {
  std::string text = "(";
  text += std::to_string(oid & 0xFFFFu);
  text += ',';
  text += std::to_string(oid >> 16);
  text += ')';
  return text;
}

}  // namespace zlt
