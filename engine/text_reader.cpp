/*
 * Reads string elements one after another through one database: the constructor fetches the cipher
 * flag and access word once, and each Read loads a payload, cuts it and deciphers it in place.
 */
#include "engine/text_reader.h"

#include <string.h>

#include <algorithm>

#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/file_format.h"

namespace zlt {

TextReader::TextReader(d_Database& db) : db_(db), enciphered_(db.StringsEnciphered()) {
  if (enciphered_) word_ = db.AccessWord();
}

TextReader::~TextReader() {
  // The plain word does not outlive the reader in freed memory.
  explicit_bzero(word_.data(), word_.size());
}

bool TextReader::Read(Oid oid, std::string& out) {
  out.clear();
  if (oid == kNullOid) return false;
  if (!db_.ReadPayload(oid, out, 0, qdbfmt::kTypeString)) {
    out.clear();
    return false;
  }
  // find gives npos when there is no zero byte, so min keeps the whole payload.
  out.resize(std::min(out.find('\0'), out.size()));
  if (enciphered_) LongTextCipher(out, word_);
  return true;
}

}  // namespace zlt
