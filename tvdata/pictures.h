#pragma once
// The bytes of a stored picture (a channel's logo, a programme's picture):
// the data of the d_AMemo at `oid`, a GIF image as the update carried it.

#include <string>

#include "engine/oid.h"

namespace zlt {

class d_Database;

// Empty for the null OID, an element that is not a memo, or one that
// cannot be read (the lists draw nothing then; nothing is raised).
std::string PictureBytes(d_Database& db, Oid oid);

}  // namespace zlt
