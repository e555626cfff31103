#pragma once
// The guide's schema description and the making of a new, empty TV
// database: the seven classes (kind 20, no superclass, attribute codes that
// give the records of tv_classes.h), five stored-root variables (four lists
// and the account record), no constants.

#include <string>

#include "engine/d_database.h"

namespace zlt {

// Writes the description into an open database (once).
void WriteTvSchema(d_Database& db);

// Creates `path` (version 9, 10 pages, the guide's access word, texts
// enciphered) with the description, the schema signature, the four empty
// root lists and an empty account record, and saves it. Raises on failure;
// an existing file is replaced.
void CreateEmptyTvDatabase(const std::string& path);

}  // namespace zlt
