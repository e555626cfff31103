/*
 * Implements tRamLst's slot storage and its sorts. Each change to the slots moves items_ and
 * children_ in step, so a record's child stays beside it. Charge and Discharge adjust total_ when
 * an item enters, leaves or is replaced. All sorts compare through Greater, which reads keys
 * through FixedKey and StringKey, so a record too short for its key is neither greater nor less
 * than another. Sort applies Greater as a bubble sort and StableSort through std::stable_sort over
 * indexes. StableSortByDateTimes merges presorted runs and falls back to two StableSort calls when
 * a key cannot be read.
 */
#include "tvdata/ram_lst.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/le_bytes.h"

namespace zlt {

// Records of at most kInline bytes stay in inline_, and data() picks the same buffer by the same
// size test. Longer ones get a heap block left uninitialized by make_unique_for_overwrite, since
// memcpy fills it at once.
tRamLstItem::tRamLstItem(const void* data, uint32_t size) : size_(size) {
  uint8_t* to = inline_;
  if (size > kInline) {
    heap_ = std::make_unique_for_overwrite<uint8_t[]>(size);
    to = heap_.get();
  }
  // Skipped for size 0 because memcpy with a null pointer is undefined even for zero bytes, and
  // data may be null then.
  if (size > 0) std::memcpy(to, data, size);
}

namespace {

// The bytes of a record from `offset` on, when at least `width` of them exist.
const uint8_t* FixedKey(const tRamLstItem& item, uint32_t offset, uint32_t width) {
  // offset is tested first so that size - offset cannot wrap. With size 39, offset 35 and width 8,
  // only 4 bytes remain, so null is returned.
  if (offset > item.size() || item.size() - offset < width) return nullptr;
  return item.data() + offset;
}

// A short string key (length byte, then characters), cut at the record's
// end; nullopt when the record has no room for the length byte.
std::optional<std::string_view> StringKey(const tRamLstItem& item, uint32_t offset) {
  const uint8_t* p = FixedKey(item, offset, 1);
  if (p == nullptr) return std::nullopt;
  const uint32_t room = item.size() - offset - 1;
  // A length byte of 200 with 10 bytes left after it gives a 10-character view.
  const uint32_t len = std::min<uint32_t>(p[0], room);
  return std::string_view(reinterpret_cast<const char*>(p + 1), len);
}

// A number written as decimal text: optional blanks, an optional sign,
// digits with an optional fraction after '.' or ',', optional blanks.
std::optional<double> ParseNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // The text is rebuilt for std::from_chars, which takes neither a leading '+' nor ',' as the
  // point: "  -3,25 " becomes "-3.25", giving -3.25.
  std::string text;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      text += c;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
      text += '.';
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or point, such as "+" or ",", has no digits and is no number.
  if (!digits) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

template <typename T, T (*Read)(const uint8_t*), uint32_t Width>
bool GreaterFixed(const tRamLstItem& a, const tRamLstItem& b, uint32_t offset) {
  const uint8_t* ka = FixedKey(a, offset, Width);
  const uint8_t* kb = FixedKey(b, offset, Width);
  // False when either key is missing, so a short record is neither greater nor less than any
  // other.
  return ka != nullptr && kb != nullptr && Read(ka) > Read(kb);
}

uint8_t GetU8(const uint8_t* p) { return p[0]; }

bool Greater(const tRamLstItem& a, const tRamLstItem& b, uint32_t offset, int key_type) {
  switch (key_type) {
    case kRamKeyString: {
      const auto sa = StringKey(a, offset);
      const auto sb = StringKey(b, offset);
      if (!sa || !sb) return false;
      const size_t common = std::min(sa->size(), sb->size());
      // memcmp compares as unsigned char, which is the byte order wanted.
      const int c = common == 0 ? 0 : std::memcmp(sa->data(), sb->data(), common);
      // For "AB" against "ABC" the two common bytes are equal, so only "ABC" is greater.
      return c > 0 || (c == 0 && sa->size() > sb->size());
    }
    case kRamKeyByte:
      return GreaterFixed<uint8_t, GetU8, 1>(a, b, offset);
    case kRamKeyInt32:
    case kRamKeyInt32Alt:
      return GreaterFixed<int32_t, GetI32, 4>(a, b, offset);
    case kRamKeyNumText: {
      const auto sa = StringKey(a, offset);
      const auto sb = StringKey(b, offset);
      if (!sa || !sb) return false;
      // Numbers sort before every other text; texts that are not numbers
      // are all equal to one another.
      const auto na = ParseNumber(*sa);
      const auto nb = ParseNumber(*sb);
      // By value "10" is greater than "9", though compared as strings "9" would be.
      if (na && nb) return *na > *nb;
      // Traced: a "abc" and b "12" give true, so ascending puts "12" before "abc"; two non-numbers
      // give false both ways.
      return !na && nb;
    }
    case kRamKeyUInt32:
      return GreaterFixed<uint32_t, GetU32, 4>(a, b, offset);
    case kRamKeyDateTime:
      return GreaterFixed<double, GetF64, 8>(a, b, offset);
    // No record is greater than another, so an ascending sort keeps the order as it is.
    default:
      return false;
  }
}

}  // namespace

void tRamLst::Charge(const tRamLstItem* item) {
  if (item != nullptr) total_ += item->size() + kItemOverhead;
}

void tRamLst::Discharge(const tRamLstItem* item) {
  if (item == nullptr) return;
  const uint32_t cost = item->size() + kItemOverhead;
  // Clamped at 0 rather than wrapping when more is discharged than was charged.
  total_ = total_ > cost ? total_ - cost : 0;
}

void tRamLst::Clear() {
  items_.clear();
  children_.clear();
  total_ = 0;
  last_found_ = -1;
}

int tRamLst::Append(const void* data, uint32_t size) {
  items_.emplace_back(std::in_place, data, size);
  children_.emplace_back();
  Charge(Slot(items_.size() - 1));
  return Count() - 1;
}

// Nothing is charged, since total_ counts only items.
int tRamLst::AppendEmpty() {
  items_.emplace_back();
  children_.emplace_back();
  return Count() - 1;
}

int tRamLst::Insert(int index, const void* data, uint32_t size) {
  // A negative index appends as well.
  if (!InRange(index)) return Append(data, size);
  items_.emplace(items_.begin() + index, std::in_place, data, size);
  children_.emplace(children_.begin() + index);
  Charge(Slot(index));
  return index;
}

uint32_t tRamLst::Get(int index, void* dest) const {
  const tRamLstItem* item = Item(index);
  if (item == nullptr) return 0;
  if (item->size() > 0) std::memcpy(dest, item->data(), item->size());
  return item->size();
}

uint32_t tRamLst::Get(int index, std::vector<uint8_t>& dest) const {
  const tRamLstItem* item = Item(index);
  if (item == nullptr) return 0;
  dest.assign(item->data(), item->data() + item->size());
  return item->size();
}

uint32_t tRamLst::Take(int index, void* dest) {
  const uint32_t size = Get(index, dest);
  Delete(index);
  return size;
}

uint32_t tRamLst::Take(int index, std::vector<uint8_t>& dest) {
  const uint32_t size = Get(index, dest);
  Delete(index);
  return size;
}

const tRamLstItem* tRamLst::Item(int index) const {
  return InRange(index) ? Slot(index) : nullptr;
}

void tRamLst::Delete(int index) {
  if (!InRange(index)) return;
  // Discharged while the item still exists, since its size sets the cost.
  Discharge(Slot(index));
  items_.erase(items_.begin() + index);
  children_.erase(children_.begin() + index);
}

void tRamLst::Move(int from, int to) {
  if (!InRange(from) || !InRange(to) || from == to) return;
  // Rotating by one shifts the slots between: moving 1 to 3 turns a,b,c,d into a,c,d,b, and moving
  // 3 to 1 turns it into a,d,b,c. The same rotation on both vectors keeps each child beside its
  // item.
  auto shift = [from, to](auto& v) {
    if (from < to)
      std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
      std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
  };
  shift(items_);
  shift(children_);
}

void tRamLst::Replace(int index, const void* data, uint32_t size) {
  if (!InRange(index)) return;
  // The new item is built before the old one is touched so the old mark can be copied over. total_
  // loses the old cost and gains the new: replacing a 17-byte record with a 39-byte one raises it
  // by 22.
  tRamLstItem fresh(data, size);
  if (const tRamLstItem* old = Slot(index)) {
    fresh.set_marked(old->marked());
    Discharge(old);
  }
  Charge(&fresh);
  items_[index] = std::move(fresh);
}

void tRamLst::Mark(int index) {
  // An empty slot has no mark to set, so marking it does nothing and IsMarked stays false.
  if (InRange(index) && items_[index]) items_[index]->set_marked(true);
}

void tRamLst::Unmark(int index) {
  if (InRange(index) && items_[index]) items_[index]->set_marked(false);
}

bool tRamLst::IsMarked(int index) const {
  const tRamLstItem* item = Item(index);
  return item != nullptr && item->marked();
}

void tRamLst::DeleteMarked() {
  // Going from the end means a deletion only shifts slots already visited.
  for (int i = Count() - 1; i >= 0; --i) {
    if (IsMarked(i)) Delete(i);
  }
}

void tRamLst::Sort(uint32_t offset, int key_type) {
  const int n = Count();
  // Each pass compares one pair fewer than the last: n - 1 pairs first, 1 pair last. In descending
  // order, pairs with equal keys are swapped as well.
  for (int pass = 1; pass < n; ++pass) {
    for (int i = 0; i + pass < n; ++i) {
      const tRamLstItem* a = Slot(i);
      const tRamLstItem* b = Slot(i + 1);
      bool swap;
      if (a == nullptr) {
        swap = false;  // an empty slot never moves back
      } else if (b == nullptr) {
        swap = true;  // an empty slot moves in front of an item
      } else {
        const bool greater = Greater(*a, *b, offset, key_type);
        swap = descending_ ? !greater : greater;
      }
      if (swap) {
        std::swap(items_[i], items_[i + 1]);
        std::swap(children_[i], children_[i + 1]);
      }
    }
  }
}

void tRamLst::StableSortByDateTimes(uint32_t primary, uint32_t secondary) {
  struct Keys {
    double primary, secondary;
    uint32_t at;
  };
  const size_t n = items_.size();
  std::vector<Keys> keys(n);
  for (size_t i = 0; i < n; ++i) {
    const tRamLstItem* item = Slot(i);
    // The two extra tests catch an offset so large that adding 8 wraps past the record size check.
    if (item == nullptr || item->size() < std::max(primary, secondary) + 8u || primary > item->size() ||
        secondary > item->size()) {
      // Empty slots and short records: the general sorts place them.
      StableSort(secondary, kRamKeyDateTime);
      StableSort(primary, kRamKeyDateTime);
      return;
    }
    keys[i] = {GetF64(item->data() + primary), GetF64(item->data() + secondary), uint32_t(i)};
    // x != x holds only for NaN.
    if (keys[i].primary != keys[i].primary || keys[i].secondary != keys[i].secondary) {
      StableSort(secondary, kRamKeyDateTime);  // NaN keys: neither greater nor less
      StableSort(primary, kRamKeyDateTime);
      return;
    }
  }
  // The position breaks ties, so the order is total and the result stable.
  auto less = [](const Keys& x, const Keys& y) {
    if (x.primary != y.primary) return x.primary < y.primary;
    if (x.secondary != y.secondary) return x.secondary < y.secondary;
    return x.at < y.at;
  };
  // The rows come in runs already in order (the views append each channel's
  // programmes as they are stored, by start), so runs are found and merged
  // pairwise: far fewer comparisons than a general sort.
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < n; ++i)
    if (less(keys[i], keys[i - 1])) bounds.push_back(i);
  bounds.push_back(n);
  std::vector<Keys> merged(n);
  while (bounds.size() > 2) {
    std::vector<size_t> next{0};
    for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
      // With an odd count of runs the last has no partner: c falls back to b, and merging it with
      // an empty range copies it into merged.
      const size_t a = bounds[r], b = bounds[r + 1], c = r + 2 < bounds.size() ? bounds[r + 2] : b;
      std::merge(keys.begin() + a, keys.begin() + b, keys.begin() + b, keys.begin() + c, merged.begin() + a, less);
      next.push_back(c);
    }
    // Each pass writes every row, so the vectors can be swapped whole; the run count halves until
    // one run spans all rows.
    keys.swap(merged);
    bounds.swap(next);
  }
  // The sorted keys carry their source positions, and items and children are moved out of those
  // positions into new vectors in sorted order.
  std::vector<std::optional<tRamLstItem>> items(n);
  std::vector<std::unique_ptr<tRamLst>> children(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = std::move(items_[keys[i].at]);
    children[i] = std::move(children_[keys[i].at]);
  }
  items_ = std::move(items);
  children_ = std::move(children);
}

void tRamLst::StableSort(uint32_t offset, int key_type) {
  const size_t n = items_.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Date-time keys (the views sort thousands of rows by them) are read once;
  // any other key, an empty slot or a record too short for its key goes
  // through the general comparison.
  bool keys_read = key_type == kRamKeyDateTime;
  std::vector<double> keys;
  if (keys_read) {
    keys.resize(n);
    // The first slot whose key cannot be read ends the loop, and the whole list then takes the
    // general comparison.
    for (size_t i = 0; i < n && keys_read; ++i) {
      const tRamLstItem* item = Slot(i);
      if (item == nullptr || item->size() < offset + 8u || offset > item->size()) {
        keys_read = false;
      } else {
        keys[i] = GetF64(item->data() + offset);
        keys_read = keys[i] == keys[i];  // a NaN key is never greater nor less
      }
    }
  }
  if (keys_read) {
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return keys[x] < keys[y]; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      const tRamLstItem* a = Slot(x);
      const tRamLstItem* b = Slot(y);
      if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
      // Arguments are swapped: Greater(b, a) means a is less, the less-than std::stable_sort
      // needs. An empty slot is less than any item, so empty slots come first.
      return Greater(*b, *a, offset, key_type);
    });
  }
  std::vector<std::optional<tRamLstItem>> items(n);
  std::vector<std::unique_ptr<tRamLst>> children(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = std::move(items_[order[i]]);
    children[i] = std::move(children_[order[i]]);
  }
  items_ = std::move(items);
  children_ = std::move(children);
}

void tRamLst::CopyTo(tRamLst& other) const {
  // Counted once so that copying a list into itself ends.
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const tRamLstItem* item = Slot(i);
    int at;
    if (item != nullptr) {
      at = other.Append(item->data(), item->size());
      // Append creates an unmarked item, so the mark is copied afterwards.
      other.items_[at]->set_marked(item->marked());
    } else {
      at = other.AppendEmpty();
    }
    // Each child is copied into a new list, so the two lists never share a child.
    if (const tRamLst* child = children_[i].get()) {
      auto copy = std::make_unique<tRamLst>();
      child->CopyTo(*copy);
      other.SetChild(at, std::move(copy));
    }
  }
}

int tRamLst::Find(uint32_t offset, uint32_t length, const void* bytes) {
  last_found_ = -1;
  // Empty slots are skipped; a length of 0 matches the first item holding at least offset bytes.
  for (int i = 0; i < Count(); ++i) {
    const tRamLstItem* item = Slot(i);
    if (item == nullptr) continue;
    const uint8_t* at = FixedKey(*item, offset, length);
    if (at != nullptr && (length == 0 || std::memcmp(at, bytes, length) == 0)) {
      last_found_ = i;
      break;
    }
  }
  return last_found_;
}

tRamLst* tRamLst::Child(int index) const {
  return InRange(index) ? children_[index].get() : nullptr;
}

tRamLst* tRamLst::SetChild(int index, std::unique_ptr<tRamLst> child) {
  if (!InRange(index)) return nullptr;
  // Assigning the unique_ptr frees the previous child.
  children_[index] = std::move(child);
  return children_[index].get();
}

}  // namespace zlt
