#pragma once
// XMLTV listings for the benchmarks, written from update data (the
// generated weeks of tools/sample), so that the XMLTV import and the update
// import are timed on the very same programmes. Each channel of the data
// becomes <channel id="chN.bench"> with its name; each programme a
// <programme> in +0300 with its text split into title and desc at the first
// ". " and its genre as the default table's category.

#include <cstdio>
#include <string>

#include "base/datetime.h"

namespace zlt::bench {

// Writes <tv> ... </tv> in pieces to a file: the document's head with the
// channels of `first_week`, then the programmes of any number of weeks of
// update data (each moved by `shift_days`), then the tail.
class XmltvListingsWriter {
 public:
  explicit XmltvListingsWriter(std::FILE* out) : out_(out) {}
  void Begin(const std::string& first_week);
  void Programmes(const std::string& update_data, TDateTime shift_days);
  void End();
  // Bytes written so far.
  size_t size() const { return size_; }

 private:
  void Put(const std::string& text);
  std::FILE* out_;
  size_t size_ = 0;
};

// The listings of one week of update data as a text.
std::string XmltvOfUpdate(const std::string& update_data);

}  // namespace zlt::bench
