#pragma once
// The texts that the views' fixed records refer to. A record keeps a 32-bit
// index into a pool instead of the text itself; index 0 is always the empty
// text. The pool only grows until it is cleared, so an index stays valid for
// as long as the records that hold it (the view clears both together).

#include <cstdint>
#include <string>
#include <vector>

namespace zlt {

class TextPool {
 public:
  TextPool() { Clear(); }

  // Index 0 stays, the empty text.
  void Clear() {
    texts_.clear();
    texts_.emplace_back();
  }
  uint32_t Add(std::string text) {
    if (text.empty()) return 0;
    texts_.push_back(std::move(text));
    return static_cast<uint32_t>(texts_.size() - 1);
  }
  // The empty text for an index the pool never gave out.
  const std::string& At(uint32_t index) const {
    return index < texts_.size() ? texts_[index] : texts_[0];
  }
  size_t size() const { return texts_.size(); }

 private:
  std::vector<std::string> texts_;
};

}  // namespace zlt
