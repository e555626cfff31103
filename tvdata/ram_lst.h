#pragma once
// In-memory record lists that the views fill from the database, sort, mark
// and paint from.
//
// A tRamLst is a sequence of slots. Each slot holds either a tRamLstItem (one
// record: an opaque byte block the list owns a private copy of, and a mark)
// or nothing (an empty slot). Beside every slot sits a child slot holding
// either nothing or a nested tRamLst owned by the list (e.g. the programmes
// under a channel). Moving, deleting and sorting always carry a slot's child
// with it.
//
// Records are laid out by the views; the list only knows byte offsets and
// sizes. Keys are read little-endian. Bytes are copied in on Append, Insert
// and Replace and copied out on Get and Take.
//
// Indexes are 0-based ints; -1 means "none". An index outside 0..Count()-1
// makes every operation a no-op unless stated otherwise.
//
// Not thread-safe; a list belongs to the view that fills it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zlt {

class tRamLstItem {
 public:
  // Copies `size` bytes from `data` (which may be null when size is 0).
  tRamLstItem(const void* data, uint32_t size);

  uint32_t size() const { return size_; }
  const uint8_t* data() const { return size_ <= kInline ? inline_ : heap_.get(); }
  bool marked() const { return marked_; }
  void set_marked(bool marked) { marked_ = marked; }

 private:
  // The views' records (a programme row is 39 bytes, a channel row 17) are
  // kept inside the item, so a list of thousands of rows makes one
  // allocation per row; longer records go to the heap.
  static constexpr uint32_t kInline = 40;

  uint32_t size_ = 0;
  bool marked_ = false;
  uint8_t inline_[kInline];
  std::unique_ptr<uint8_t[]> heap_;
};

// Key types for tRamLst::Sort. A key is read at the sort offset of each
// record.
enum RamKeyType : int {
  kRamKeyString = 0,     // short string: length byte, then characters
  kRamKeyByte = 1,       // unsigned byte
  kRamKeyInt32 = 2,      // signed 32-bit
  kRamKeyInt32Alt = 3,   // signed 32-bit (same as kRamKeyInt32)
  kRamKeyNumText = 4,    // short string holding a number
  kRamKeyUInt32 = 5,     // unsigned 32-bit
  kRamKeyDateTime = 6,   // 64-bit double
};

class tRamLst {
 public:
  // Every item charges its size plus this to total().
  static constexpr uint32_t kItemOverhead = 9;

  tRamLst() = default;
  tRamLst(const tRamLst&) = delete;
  tRamLst& operator=(const tRamLst&) = delete;
  tRamLst(tRamLst&&) = default;
  tRamLst& operator=(tRamLst&&) = default;
  ~tRamLst() = default;

  int Count() const { return static_cast<int>(items_.size()); }

  // Running estimate of the memory held: sum of (size + kItemOverhead) over
  // the items of this list (children not included). Never below 0.
  uint32_t total() const { return total_; }
  bool descending() const { return descending_; }
  void set_descending(bool descending) { descending_ = descending; }
  // The result of the last Find; -1 initially and after Clear.
  int last_found() const { return last_found_; }

  // Frees every item and child list; total 0, last found -1.
  void Clear();

  // Copies the bytes into a new item at the end, with an empty child slot.
  // Returns its index.
  int Append(const void* data, uint32_t size);
  // Appends an empty slot (no item, no child). Returns its index.
  int AppendEmpty();
  // Inserts before `index` when 0 <= index < Count(); appends otherwise.
  // Returns the index of the new item.
  int Insert(int index, const void* data, uint32_t size);

  // Copies the item's bytes to `dest`, which must hold item size bytes, and
  // returns the size. Returns 0 and writes nothing for an index out of range
  // or an empty slot.
  uint32_t Get(int index, void* dest) const;
  // As above, into `dest` resized to the item's size; `dest` is untouched
  // when 0 is returned for an index out of range or an empty slot.
  uint32_t Get(int index, std::vector<uint8_t>& dest) const;
  // Get, then Delete (an empty slot in range is removed too).
  uint32_t Take(int index, void* dest);
  uint32_t Take(int index, std::vector<uint8_t>& dest);
  // The item in a slot, for reading in place; null for an empty slot or an
  // index out of range. Valid until the list next changes.
  const tRamLstItem* Item(int index) const;

  // Frees the item and its child list and removes both slots.
  void Delete(int index);
  // Moves the item and its child to position `to` (both indexes must be in
  // range), shifting the slots between.
  void Move(int from, int to);
  // Puts a new copy of the bytes in the slot, keeping the old item's mark;
  // an empty slot receives a new unmarked item.
  void Replace(int index, const void* data, uint32_t size);

  void Mark(int index);
  void Unmark(int index);
  // False for an index out of range or an empty slot.
  bool IsMarked(int index) const;
  // Deletes every marked item, from the last to the first.
  void DeleteMarked();

  // Bubble sort on the key at byte `offset` of each record, in count - 1
  // passes over adjacent pairs; items move together with their children.
  // Ascending (descending() false) swaps a pair when the first key is
  // greater, so equal keys keep their order; descending swaps when the
  // first key is not greater. Empty slots always move in front of items.
  // Greater means, per key type:
  //   string    bytes compared unsigned over the common length; when equal
  //             there, the longer string is greater
  //   num text  both numbers: by value; only the second is a number: greater;
  //             otherwise not greater (ascending, numbers come before all
  //             other texts, which keep their order). A number is decimal
  //             text: optional sign, digits, optional fraction after '.' or
  //             ',', blanks allowed around it.
  //   others    by value
  // An unknown key type, or a record too short to hold a fixed-width key or
  // the length byte of a string key, is never greater nor less. A string
  // longer than the rest of its record is cut at the record's end.
  void Sort(uint32_t offset, int key_type);
  // The order Sort gives ascending (equal keys keep their order, empty
  // slots in front), reached in O(n log n): for the views' lists of
  // thousands of rows. Ignores descending().
  void StableSort(uint32_t offset, int key_type);
  // StableSort by the date-time key at `secondary`, then by the one at
  // `primary`, in one sort: ascending by primary, equal primaries by
  // secondary, equal pairs in their order.
  void StableSortByDateTimes(uint32_t primary, uint32_t secondary);

  // Appends a copy of every slot (item with its mark, or empty) to `other`;
  // each child list is copied, recursively, into a new child list of
  // `other`. Safe when `other` is this list.
  void CopyTo(tRamLst& other) const;

  // Index of the first item holding at least offset + length bytes whose
  // bytes at `offset` equal `bytes`; -1 when none. Also kept as last_found().
  int Find(uint32_t offset, uint32_t length, const void* bytes);

  // The child list of a slot; null when empty or out of range.
  tRamLst* Child(int index) const;
  // Gives the slot a child list (freeing any previous one; null empties the
  // slot) and returns it. Out of range: the child is freed, null returned.
  tRamLst* SetChild(int index, std::unique_ptr<tRamLst> child);

 private:
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  // The item of slot `i` (in range), null for an empty slot.
  const tRamLstItem* Slot(size_t i) const { return items_[i] ? &*items_[i] : nullptr; }
  void Charge(const tRamLstItem* item);
  void Discharge(const tRamLstItem* item);

  // items_ and children_ always have the same length.
  // Items are held in place (a slot without a value is an empty slot), so
  // that appending a row allocates nothing beyond the vector's growth.
  std::vector<std::optional<tRamLstItem>> items_;
  std::vector<std::unique_ptr<tRamLst>> children_;
  uint32_t total_ = 0;
  bool descending_ = false;
  int last_found_ = -1;
};

}  // namespace zlt
