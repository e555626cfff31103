#pragma once
// Which class numbers of a schema may stand for one another. For every class
// with a superclass the set of its ancestors is kept (class numbers are
// 0..255). Two classes are related when they are equal or one is an ancestor
// of the other. Without a schema every class is related only to itself.

#include <array>
#include <bitset>

namespace zlt {

class ClassRelations {
 public:
  void AddAncestor(int cls, int ancestor) {
    if (InRange(cls) && InRange(ancestor)) ancestors_[cls].set(ancestor);
  }
  bool IsAncestor(int ancestor, int cls) const {
    return InRange(cls) && InRange(ancestor) && ancestors_[cls].test(ancestor);
  }
  bool Related(int a, int b) const { return a == b || IsAncestor(a, b) || IsAncestor(b, a); }

 private:
  static bool InRange(int c) { return c >= 0 && c < 256; }
  std::array<std::bitset<256>, 256> ancestors_{};
};

}  // namespace zlt
