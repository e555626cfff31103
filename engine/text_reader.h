#pragma once
// Reading many stored texts (d_String elements) in a row, as a list of
// programmes does: each text is read with one kernel call into a buffer
// the caller reuses and deciphered in place. The database keeps its access
// word scrambled and unscrambles it for every text a d_String loads; the
// reader unscrambles it once and wipes its copy when it goes.

#include <string>

#include "engine/oid.h"

namespace zlt {

class d_Database;

class TextReader {
 public:
  // `db` must be open and outlive the reader.
  explicit TextReader(d_Database& db);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The text stored at `oid` into `out` (its storage reused), as
  // d_String::Load gives it: up to the first zero byte, deciphered. The null
  // OID and an element that cannot be read give an empty text and false;
  // raises what the read raises (a wrong element type, damage).
  bool Read(Oid oid, std::string& out);

 private:
  d_Database& db_;
  bool enciphered_ = false;
  std::string word_;
};

}  // namespace zlt
