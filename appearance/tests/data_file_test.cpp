// TDataFile: the entry layout and its scrambling on disk, lookups without
// regard to case, replacing by removing and appending, and the faults of
// files that are cut short, oversized or not entries at all.
#include "appearance/data_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/tests/test_util.h"

namespace zlt::test {
namespace {

// Turns a UTF-8 source literal into Windows-1251 bytes, so that Cyrillic names and text compare
// with what the file holds.
std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// Unscrambled independently of the class: byte 0 as it is, byte i XOR key
// character (i - 1) mod 13.
std::string Plain(std::string block) {
  // XOR undoes itself, so this one function unscrambles what it reads here and scrambles what
  // Header and Entry build below.
  const std::string key = ZLT_SKIN_KEY;
  for (size_t i = 1; i < block.size(); ++i) block[i] = char(block[i] ^ key[(i - 1) % key.size()]);
  return block;
}

// One entry read straight from the bytes: the tag from header bytes 0 to 3, the section and key up
// to their first NUL, and the unscrambled data.
struct RawEntry {
  int32_t tag;
  std::string section, key, data;
};

// The file's entries, parsed from the bytes without the class.
std::vector<RawEntry> RawEntries(const std::string& bytes) {
  std::vector<RawEntry> out;
  size_t at = 0;
  // The walk stops once fewer than 80 bytes remain, so a torn header at the end just ends the
  // list.
  while (at + 80 <= bytes.size()) {
    // The header and the data are unscrambled as separate blocks, so the key starts over at byte 1
    // of each, and the data's byte 0 is also stored as it is.
    const std::string h = Plain(bytes.substr(at, 80));
    const auto* b = reinterpret_cast<const uint8_t*>(h.data());
    RawEntry e;
    e.tag = GetI32(b);
    // The section field runs from offset 4 up to 39 and the key field from 40 up to 75, so each
    // holds at most 35 characters plus the NUL that c_str() reading stops at.
    e.section = std::string(h.c_str() + 4);
    e.key = std::string(h.c_str() + 40);
    // The length is the 4-byte integer at offset 76, the last field of the 80-byte header.
    const int32_t length = GetI32(b + 76);
    e.data = Plain(bytes.substr(at + 80, size_t(length)));
    out.push_back(e);
    // Moves past this header and its data to the start of the next header.
    at += 80 + size_t(length);
  }
  return out;
}

// One header as the file keeps it (scrambled).
std::string Header(int32_t tag, const std::string& section, const std::string& key, int32_t length) {
  // The header starts as all zero bytes, so the section and the key end in NULs and the unused
  // bytes stay zero.
  std::string h(80, '\0');
  auto* b = reinterpret_cast<uint8_t*>(h.data());
  PutI32(b, tag);
  h.replace(4, section.size(), section);
  h.replace(40, key.size(), key);
  PutI32(b + 76, length);
  // Applying Plain to a plain block scrambles it, because the XOR is its own inverse.
  return Plain(h);
}

std::string Entry(const std::string& section, const std::string& key, const std::string& data) {
  // Tag 274 is the one the class writes and accepts (275 faults below), and the data is scrambled
  // as its own block after the header.
  return Header(274, section, key, int32_t(data.size())) + Plain(data);
}

TEST(DataFileTest, EntriesAreLaidOutAndScrambledAsTheFormatSays) {
  TempDir dir;
  const std::string path = dir.File("a.zltskin");
  {
    TDataFile file;
    ASSERT_TRUE(file.Open(path, 1));
    EXPECT_TRUE(file.WriteString("INFO", "Name", W("Ночь")));
    EXPECT_TRUE(file.WriteInteger("COLORS", "5", 0x00FFEEDD));
    EXPECT_TRUE(file.WriteData("PICTURE", "Menu", std::string("BM\0\x01", 4)));
  }
  const std::string bytes = ReadFileBytes(path);
  // Worked size: 3 headers of 80 bytes is 240, plus "Ночь" as 4 Windows-1251 bytes and a NUL (5),
  // plus the integer (4) and the picture (4), which gives 253.
  ASSERT_EQ(bytes.size(), 3 * 80 + 5 + 4 + 4);
  // Byte 0 of each block is stored as it is; the text is not readable.
  EXPECT_EQ(uint8_t(bytes[0]), 274 & 0xFF);
  EXPECT_EQ(bytes.find(W("Ночь")), std::string::npos);
  EXPECT_EQ(bytes.find("INFO"), std::string::npos);

  const std::vector<RawEntry> entries = RawEntries(bytes);
  ASSERT_EQ(entries.size(), 3u);
  // WriteString stores a trailing NUL, and WriteInteger stores 0x00FFEEDD low byte first as DD EE
  // FF 00.
  const RawEntry want[] = {
      {274, "INFO", "Name", W("Ночь") + std::string(1, '\0')},
      {274, "COLORS", "5", std::string("\xDD\xEE\xFF\x00", 4)},
      {274, "PICTURE", "Menu", std::string("BM\0\x01", 4)},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].tag, want[i].tag) << i;
    EXPECT_EQ(entries[i].section, want[i].section) << i;
    EXPECT_EQ(entries[i].key, want[i].key) << i;
    EXPECT_EQ(entries[i].data, want[i].data) << i;
  }
}

TEST(DataFileTest, ReadsFindEntriesWithoutRegardToCase) {
  TempDir dir;
  const std::string path = dir.File("a.zltskin");
  // The "tail" after the NUL in the first entry's data shows that ReadString cuts the value there.
  WriteFileBytes(path, Entry("INFO", W("Имя"), W("Ночь") + '\0' + "tail") + Entry("COLORS", "1", "\x01\x02\x03\x04") +
                           Entry("COLORS", "2", "\x01\x02"));
  TDataFile file;
  ASSERT_TRUE(file.Open(path, 0));
  EXPECT_EQ(file.CountEntries(), 3);
  EXPECT_FALSE(file.faulty());
  // Case is folded for Cyrillic Windows-1251 letters as well as for Latin ones.
  EXPECT_EQ(file.ReadString("info", W("иМЯ"), "-"), W("Ночь"));  // up to the first NUL
  EXPECT_EQ(file.ReadString("INFO", "Author", "-"), "-");
  // The bytes 01 02 03 04, read low byte first, give 0x04030201.
  EXPECT_EQ(file.ReadInteger("colors", "1", -1), 0x04030201);
  EXPECT_EQ(file.ReadInteger("COLORS", "2", -1), -1);  // fewer than 4 bytes
  EXPECT_EQ(file.ReadInteger("COLORS", "3", -1), -1);
  std::string buffer = "old";
  // A missing entry gives -1 and empties the buffer instead of leaving "old" in it.
  EXPECT_EQ(file.ReadData("COLORS", "9", buffer), -1);
  EXPECT_EQ(buffer, "");
  EXPECT_TRUE(file.FindEntry("Colors", "2"));
  EXPECT_FALSE(file.FindEntry("Colors", "22"));

  // The stream is filled first to show that ReadStream replaces its content and rewinds the read
  // position to 0.
  std::stringstream stream;
  stream << "left over";
  EXPECT_EQ(file.ReadStream("COLORS", "1", stream), 4);
  EXPECT_EQ(stream.str(), "\x01\x02\x03\x04");
  EXPECT_EQ(stream.tellg(), 0);
  EXPECT_EQ(file.ReadStream("COLORS", "7", stream), -1);
  EXPECT_EQ(stream.str(), "");
}

TEST(DataFileTest, WritingAnExistingEntryLeavesOneAndMovesItToTheEnd) {
  TempDir dir;
  const std::string path = dir.File("a.zltskin");
  TDataFile file;
  ASSERT_TRUE(file.Open(path, 1));
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(file.WriteInteger("COLORS", std::to_string(i), i));
  // The longer string replaces the 4-byte entry "5", and the integer written with the section in a
  // different case then replaces that entry again.
  ASSERT_TRUE(file.WriteString("COLORS", "5", "a longer value than four bytes"));
  ASSERT_TRUE(file.WriteInteger("colors", "5", 55));
  EXPECT_EQ(file.CountEntries(), 6);
  file.Close();

  const std::vector<RawEntry> entries = RawEntries(ReadFileBytes(path));
  std::vector<std::string> keys;
  for (const RawEntry& e : entries) keys.push_back(e.key);
  // "5" comes last because each write of an existing entry removes it and appends the new one; the
  // other entries keep their order.
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "3", "4", "6", "5"}));
  EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(entries.back().data.data())), 55);
  // 6 * (80 + 4) = 504 bytes: the file is cut to its new end, so no bytes of the removed string
  // entry are left.
  EXPECT_EQ(FileSize(path), 6u * (80 + 4));  // shortened: nothing of the old entries left
}

TEST(DataFileTest, BadFilesFaultWithoutCrashOrHugeAllocation) {
  const std::string good = Entry("INFO", "Name", std::string("x\0", 2)) + Entry("COLORS", "1", "abcd");
  std::string bad_tag = Header(275, "INFO", "Name", 0);
  std::string zero_first_byte = good;
  // With the low byte zeroed, tag 274 (0x112) reads as 256 (0x100).
  zero_first_byte[0] = '\0';  // the tag's low byte, stored unscrambled
  // count is the number of entries found before the walk ended; faulty says whether it ended on a
  // fault. For example, in "data cut short" two entries count and then only 99 of the 100 promised
  // bytes follow, while a torn 50-byte header just ends the walk.
  struct Case {
    const char* what;
    std::string bytes;
    int count;
    bool faulty;
  } cases[] = {
      {"empty file", "", 0, false},
      {"a torn header after the entries", good + Header(274, "A", "B", 4).substr(0, 50), 2, false},
      {"first tag not 274", bad_tag + good, 0, true},
      {"first tag byte changed", zero_first_byte, 0, true},
      {"data cut short", good + Header(274, "PICTURE", "Menu", 100) + std::string(99, 'x'), 2, true},
      {"length near 2 GiB", Header(274, "PICTURE", "Menu", 0x7FFFFFFF) + std::string(10, 'x'), 0, true},
      {"negative length", good + Header(274, "PICTURE", "Menu", -5) + good, 2, true},
      {"garbage", Bytes(5000, 7), 0, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.zltskin");
    WriteFileBytes(path, c.bytes);
    TDataFile file;
    // Open succeeds even for a bad file; the fault shows only through CountEntries, faulty() and
    // error().
    ASSERT_TRUE(file.Open(path, 1));
    EXPECT_EQ(file.CountEntries(), c.count);
    EXPECT_EQ(file.faulty(), c.faulty);
    if (c.faulty) {
      EXPECT_NE(file.error(), "");
    }
    std::string buffer;
    EXPECT_EQ(file.ReadData("PICTURE", "Menu", buffer), -1);
    // A write never goes into a file whose walk faults: it stays as it was.
    const bool written = file.WriteInteger("COLORS", "9", 9);
    EXPECT_EQ(written, !c.faulty);
    if (c.faulty) {
      // The file is compared with the case's own bytes, so the refused write changed nothing on
      // disk.
      EXPECT_EQ(ReadFileBytes(path), c.bytes);
    } else {
      EXPECT_EQ(file.ReadInteger("COLORS", "9", 0), 9);  // reachable after a torn tail
    }
  }
}

TEST(DataFileTest, OpeningAndWritingRefusals) {
  TempDir dir;
  TDataFile file;
  // Mode 0 does not create a missing file, while mode 1 below creates one.
  EXPECT_FALSE(file.Open(dir.File("missing.zltskin"), 0));
  EXPECT_TRUE(file.faulty());
  EXPECT_NE(file.error().find("No such file"), std::string::npos) << file.error();
  EXPECT_FALSE(FileExists(dir.File("missing.zltskin")));
  EXPECT_FALSE(file.Open(dir.path(), 1));  // a folder

  ASSERT_TRUE(file.Open(dir.File("new.zltskin"), 1));
  EXPECT_FALSE(file.faulty());
  // 35 characters plus the NUL fill a 36-byte name field exactly; a 36-character name would leave
  // no room for the NUL.
  EXPECT_TRUE(file.WriteString(std::string(35, 'S'), std::string(35, 'K'), "v"));
  EXPECT_FALSE(file.WriteString(std::string(36, 'S'), "K", "v"));
  EXPECT_FALSE(file.WriteString("S", std::string(36, 'K'), "v"));
  // A name with an embedded NUL is refused, since it would read back cut short as "S".
  EXPECT_FALSE(file.WriteString(std::string("S\0T", 3), "K", "v"));
  EXPECT_EQ(file.CountEntries(), 1);
  EXPECT_EQ(file.ReadString(std::string(35, 's'), std::string(35, 'k'), "-"), "v");

  // The same object opens the file again, this time for reading only.
  ASSERT_TRUE(file.Open(dir.File("new.zltskin"), 0));
  EXPECT_FALSE(file.WriteInteger("A", "B", 1));  // opened for reading
  EXPECT_EQ(file.CountEntries(), 1);
}

}  // namespace
}  // namespace zlt::test
