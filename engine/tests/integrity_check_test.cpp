// The integrity check on a database with a schema (a channel with a typed
// programme list, programmes referring back, a derived film class), roots,
// plain and compressed texts spanning several cells and pages, and a
// deleted element: the sound file reports nothing and is left untouched;
// each damage of a table reports a line naming it; random damage never
// crashes the check.
#include "engine/integrity_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// The channel, show and film classes use these numbers; the film's director attribute below is
// registered under kFilmClass rather than a number returned by AddClass.
constexpr int kChannelClass = 1, kShowClass = 2, kFilmClass = 3;
// These are the numbers in the constructors' attribute comments: shows is attribute 3 of tChannel
// and channel is attribute 2 of tShow, so each side of the list relationship names the other's
// attribute as its inverse.
constexpr int kChannelShows = 3, kShowChannel = 2;  // the relationship pair's attribute numbers
// The same word goes to every create, open and file check in this file.
constexpr char kWord[] = "abcdefghi";

// Each member takes four record bytes in the order added, as the trailing comments show, giving a
// 16-byte record; the damages patch these offsets directly.
class tChannel : public user_d_Object {
 public:
  explicit tChannel(d_Database* db) : user_d_Object(db) {
    AddString(name);                                           // 1 [0..3]
    logo = &AddMember<d_ChStr>();                              // 2 [4..7]
    // A list of shows whose inverse is the show's channel attribute; the damage table expects it
    // to accept class 2 and its descendants only.
    shows = &AddList(kShowClass, kShowClass, kShowChannel);    // 3 [8..11]
    notes = &AddMember<d_SMemo>();                             // 4 [12..15]
  }
  int ClassNumber() const override { return kChannelClass; }
  std::string name;
  d_ChStr* logo;
  d_List* shows;
  d_SMemo* notes;
};

class tShow : public user_d_Object {
 public:
  // Record layout: title at bytes 0..3, channel reference at 4..7 and genre at byte 8, nine bytes
  // in all; the damages patch offsets 0 and 4 of news.
  explicit tShow(d_Database* db) : user_d_Object(db) {
    AddString(title);                                  // 1 [0..3]
    channel = &AddRef(kChannelClass, kChannelShows);   // 2 [4..7]
    AddByte(genre);                                    // 3 [8]
  }
  int ClassNumber() const override { return kShowClass; }
  std::string title;
  d_Ref* channel;
  uint8_t genre = 0;
};

class tFilm : public tShow {
 public:
  // The director fills bytes 9..39, 31 bytes after tShow's nine, so a film record has 40 bytes,
  // the size the wrong-size damage compares against.
  explicit tFilm(d_Database* db) : tShow(db) { AddShortString(director, 30); }  // 4 [9..39]
  int ClassNumber() const override { return kFilmClass; }
  std::string director;
};

class TvDb : public d_Database {
 public:
  // Maps a stored class number to a new, empty object of that class; any other number gives
  // nullptr.
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override {
    switch (cls) {
      case kChannelClass: return std::make_unique<tChannel>(this);
      case kShowClass: return std::make_unique<tShow>(this);
      case kFilmClass: return std::make_unique<tFilm>(this);
      default: return nullptr;
    }
  }
};

// The OIDs of the sample database.
struct Sample {
  // Only the first five are known after the objects are created; the rest are filled in as the
  // texts, memo and deleted string are made.
  Oid channel, news, weather, film, shows_list, text600, text300, packed, memo, deleted;
};

// Builds the sample database and closes it, returning the OIDs that the damages and expected
// messages are built from.
Sample WriteSample(const std::string& file) {
  using Attr = SchemaBuilder::Attr;
  Sample s{};
  EXPECT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, kWord));
  TvDb db;
  EXPECT_TRUE(db.OpenFile(file, kWord));
  SchemaBuilder b;
  int channel = b.AddClass("tChannel");
  int show = b.AddClass("tShow");
  b.AddClass("tFilm", show);
  b.AddAttribute(channel, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(channel, Attr{.name = "logo", .code = kAttrChStr});
  b.AddAttribute(channel, Attr{.name = "shows", .code = kAttrList, .direct_type = kTypeObject, .target_class = show,
                               .relation_class = show, .inverse = "channel"});
  b.AddAttribute(channel, Attr{.name = "notes", .code = kAttrMemo});
  b.AddAttribute(show, Attr{.name = "title", .code = kAttrLongText});
  b.AddAttribute(show, Attr{.name = "channel", .code = kAttrInverseRef, .target_names = {"TCHANNEL"},
                            .relation_class = channel, .inverse = "shows"});
  b.AddAttribute(show, Attr{.name = "genre", .code = kAttrByte});
  // The derived class's own attribute, added after the attributes it inherits from tShow.
  b.AddAttribute(kFilmClass, Attr{.name = "director", .code = kAttrShortString, .length = 30});
  b.Write(db, "tv");

  tChannel c(&db);
  c.name = "Channel One";
  c.logo->set_value("ONE");
  c.notes->set_lines({"first line", "second line"});
  c.CreatePersistent();
  tShow news(&db), weather(&db);
  news.title = "News";
  weather.title = "Weather";
  news.CreatePersistent();
  weather.CreatePersistent();
  tFilm film(&db);
  film.title = "Solaris";
  film.director = "Tarkovsky";
  film.CreatePersistent();
  c.shows->Append(news);
  c.shows->Append(weather);
  // A tFilm goes into a list typed for tShow, so a sound check must accept descendants of the
  // list's class.
  c.shows->Append(film);  // a derived class in a list typed with its base
  // The five zeros are placeholders overwritten just below.
  s = {c.oid(), news.oid(), weather.oid(), film.oid(), c.shows->oid(), 0, 0, 0, 0, 0};

  // A 600-character text gives a long chain of continuation cells; the damages take its first,
  // second, fourth and sixth cells.
  s.text600 = test::NewString(db, std::string(600, 'q'));
  s.text300 = test::NewString(db, std::string(300, 'r'));
  // Compression is on for this one string only, so the other texts stay plain and their payload
  // offsets follow the short-form layout.
  db.SetCompressionOption(true);
  s.packed = test::NewString(db, std::string(5000, 'p') + "tail");
  db.SetCompressionOption(false);
  d_AMemo memo(&db);
  // Forty thousand bytes make the file span at least two pages, which the sound-database test
  // asserts.
  memo.set_data(test::Bytes(40000, 3));  // over two pages of continuation cells
  memo.CreatePersistent();
  s.memo = memo.oid();
  // Created and then deleted, so its cell still exists as a deleted element; several damages point
  // references and roots at it.
  s.deleted = test::NewString(db, "gone");
  db.DeleteElement(s.deleted, 0, kTypeString);

  EXPECT_TRUE(db.AddRoot("channel", s.channel));
  // The damages read root-list node 0 as the "channel" entry and node 1 as the "texts" entry.
  EXPECT_TRUE(db.AddRoot("texts", NewListOf(db, {s.text600, s.text300, s.packed, s.memo})));
  db.CloseFile(true);
  return s;
}

// ---------------------------------------------------------------- reading and patching the bytes

Oid U32At(const std::string& bytes, uint64_t offset) {
  // Reads the four bytes at offset as an Oid.
  return GetU32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
// The link from a cell to the next cell of its chain.
Oid NextCell(const std::string& bytes, Oid oid) { return U32At(bytes, test::CellOffset(oid) + kOffNext); }
// Follows links from oid's first cell, collecting at most n continuation cells and stopping at a
// null link; the first cell itself is not included, so Chain(b, text600, 4)[3] is the fourth
// continuation cell.
std::vector<Oid> Chain(const std::string& bytes, Oid oid, size_t n) {
  std::vector<Oid> cells;
  for (Oid at = NextCell(bytes, oid); at != kNullOid && cells.size() < n; at = NextCell(bytes, at)) cells.push_back(at);
  return cells;
}
// File offset of payload byte i of a short-form element.
uint64_t PayloadOffset(const std::string& bytes, Oid oid, size_t i) {
  // Bytes below kShortFirstBytes lie in the first cell; the rest fill continuation cells of
  // kContBytes each. For i = kShortFirstBytes + kContBytes + 2, two cells are fetched and the byte
  // is the third payload byte of the second.
  if (i < kShortFirstBytes) return test::CellOffset(oid) + kShortPayloadOff + i;
  std::vector<Oid> cells = Chain(bytes, oid, (i - kShortFirstBytes) / kContBytes + 1);
  return test::CellOffset(cells.back()) + kContPayloadOff + (i - kShortFirstBytes) % kContBytes;
}
// Rereads the file on each call, so it sees every patch made before.
Oid PayloadOid(const std::string& file, Oid oid, size_t i) {
  std::string bytes = test::ReadFileBytes(file);
  return U32At(bytes, PayloadOffset(bytes, oid, i));
}
void PatchPayloadOid(const std::string& file, Oid oid, size_t i, Oid value) {
  test::PatchFile(file, PayloadOffset(test::ReadFileBytes(file), oid, i), test::U32Bytes(value));
}
// The list's nodes in chain order.
std::vector<Oid> Nodes(const std::string& file, Oid list) {
  // The list's payload byte 0 names the first node and each node's byte 8 names the next; capping
  // at 100 nodes stops a looped chain from running forever.
  std::vector<Oid> nodes;
  for (Oid n = PayloadOid(file, list, 0); n != kNullOid && nodes.size() < 100; n = PayloadOid(file, n, 8))
    nodes.push_back(n);
  return nodes;
}
// The header cell is page 1, slot 1; its root-list field names the list of roots.
Oid RootList(const std::string& file) { return U32At(test::ReadFileBytes(file), test::CellOffset(MakeOid(1, 1)) + kHdrRootList); }

// Puts each line on its own indented line for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}
// Matches substrings, so expectations can quote part of a line.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& words) {
  for (const std::string& l : lines)
    if (l.find(words) != std::string::npos) return true;
  return false;
}

class IntegrityCheckTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly written sample; good_ keeps its sound bytes so damaged copies
  // can be restored.
  void SetUp() override {
    file_ = dir_.File("tv.qdb");
    s_ = WriteSample(file_);
    good_ = test::ReadFileBytes(file_);
  }
  test::TempDir dir_;
  std::string file_;
  Sample s_;
  std::string good_;
};

TEST_F(IntegrityCheckTest, SoundDatabaseReportsNothingAndStaysUntouched) {
  // Checking a closed file must write nothing: its bytes, its modification time and the absence of
  // an undo file are all compared.
  ASSERT_GE(good_.size(), 2u * kPageSize);  // the memo's chain crosses a page boundary
  struct stat before;
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);
  EXPECT_EQ(CheckFileIntegrity(file_, kWord), std::vector<std::string>{});
  struct stat after;
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  EXPECT_EQ(test::ReadFileBytes(file_), good_);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(test::FileExists(file_ + ".und"));

  // The same through an open database, which stays usable afterwards.
  TvDb db;
  ASSERT_TRUE(db.OpenFile(file_, kWord));
  EXPECT_EQ(CheckIntegrity(db), std::vector<std::string>{});
  EXPECT_NE(test::NewString(db, "after the check"), kNullOid);
}

// One damage: apply patches the file, words lists substrings each of which must appear in some
// reported line, and while_open selects patching under an open database.
struct Damage {
  const char* name;
  // Applied to the closed file, or to the file under an open database.
  std::function<void(const std::string& file, const Sample& s)> apply;
  // Called after apply, so expected OIDs can be read from the damaged file.
  std::function<std::vector<std::string>(const std::string& file, const Sample& s)> words;
  bool while_open = false;
};

const std::vector<Damage>& Damages() {
  // Built once; the lambdas capture nothing, so each test can reuse the table.
  static const std::vector<Damage> table = {
      {"free-list loop while open",
       [](const std::string& f, const Sample&) {
         std::string b = test::ReadFileBytes(f);
         // Points the second free cell back at the head, a two-cell loop; this needs at least two
         // cells on the free list.
         Oid head = U32At(b, test::CellOffset(MakeOid(1, 1)) + kHdrFreeHead);
         Oid second = U32At(b, test::CellOffset(head) + kOffNextFree);
         test::PatchFile(f, test::CellOffset(second) + kOffNextFree, test::U32Bytes(head));
       },
       [](const std::string& f, const Sample&) {
         Oid head = U32At(test::ReadFileBytes(f), test::CellOffset(MakeOid(1, 1)) + kHdrFreeHead);
         return std::vector<std::string>{"closes a loop: the free list runs through " + OidText(head) + " twice"};
       },
       true},
      {"free-list loop in the file",
       [](const std::string& f, const Sample&) {
         std::string b = test::ReadFileBytes(f);
         Oid head = U32At(b, test::CellOffset(MakeOid(1, 1)) + kHdrFreeHead);
         Oid second = U32At(b, test::CellOffset(head) + kOffNextFree);
         test::PatchFile(f, test::CellOffset(second) + kOffNextFree, test::U32Bytes(head));
       },
       [](const std::string&, const Sample&) { return std::vector<std::string>{"cannot open", "the free list is damaged"}; }},
      {"chain through a cell twice",
       [](const std::string& f, const Sample& s) {
         // The fourth continuation cell links back to the second, so the chain passes through the
         // second cell twice.
         std::vector<Oid> c = Chain(test::ReadFileBytes(f), s.text600, 4);
         test::PatchFile(f, test::CellOffset(c[3]) + kOffNext, test::U32Bytes(c[1]));
       },
       [](const std::string& f, const Sample& s) {
         Oid second = Chain(test::ReadFileBytes(f), s.text600, 2)[1];
         return std::vector<std::string>{OidText(s.text600) + ": the chain", "runs through " + OidText(second) + " twice"};
       }},
      {"cell in two chains",
       [](const std::string& f, const Sample& s) {
         Oid shared = Chain(test::ReadFileBytes(f), s.text600, 1)[0];
         // text300's first cell now links into text600's first continuation cell, so one cell sits
         // in two chains.
         test::PatchFile(f, test::CellOffset(s.text300) + kOffNext, test::U32Bytes(shared));
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{OidText(s.text300) + ": continuation cell",
                                         "is also in the chain of " + OidText(s.text600),
                                         "continuation cells belong to no element's chain"};
       }},
      {"chain cut short",
       [](const std::string& f, const Sample& s) {
         // The sixth continuation cell gets a null link, ending the chain after six of its cells.
         Oid sixth = Chain(test::ReadFileBytes(f), s.text600, 6)[5];
         test::PatchFile(f, test::CellOffset(sixth) + kOffNext, test::U32Bytes(kNullOid));
       },
       [](const std::string&, const Sample& s) {
         // A d_String stores its text and a zero byte: 601 bytes, 16 in the first cell.
         return std::vector<std::string>{OidText(s.text600) +
                                         ": the chain (stored length 601, 31 continuation cells) ends after 6 "};
       }},
      {"garbled compressed payload",
       [](const std::string& f, const Sample& s) {
         Oid cell = Chain(test::ReadFileBytes(f), s.packed, 1)[0];
         // Overwrites the payload of the packed string's first continuation cell so decompression
         // fails.
         test::PatchFile(f, test::CellOffset(cell) + kContPayloadOff, std::string(kContBytes, '\xFF'));
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{OidText(s.packed) + ": the compressed payload cannot be decoded"};
       }},
      {"invalid element type",
       [](const std::string& f, const Sample& s) {
         // Type byte 4 is reported both on the cell itself and where the shows list names it.
         test::PatchFile(f, test::CellOffset(s.weather) + kOffType, std::string(1, '\x04'));
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{OidText(s.weather) + ": element type 4 is no valid type",
                                         OidText(s.weather) + ", which is a cell of no valid element type"};
       }},
      {"page header naming another page",
       [](const std::string& f, const Sample&) { test::PatchFile(f, kPageSize, std::string("\x07\x00", 2)); },
       [](const std::string&, const Sample&) { return std::vector<std::string>{"page 2: its header names page 7"}; }},
      {"list node unlinked",
       [](const std::string& f, const Sample& s) {
         // The first node's next link skips the second node, so the third node still names the
         // second as previous, the chain counts two nodes and the second node belongs to no list.
         std::vector<Oid> n = Nodes(f, s.shows_list);
         PatchPayloadOid(f, n[0], 8, n[2]);
       },
       [](const std::string& f, const Sample& s) {
         // Reads the nodes back from the patched file: the third through the first node's next
         // link, the second through the third node's previous link.
         Oid first = PayloadOid(f, s.shows_list, 0);
         Oid third = PayloadOid(f, first, 8);
         Oid second = PayloadOid(f, third, 0);
         return std::vector<std::string>{
             "list " + OidText(s.shows_list) + ": node " + OidText(third) + " names " + OidText(second) +
                 " as its previous node, but the chain comes from " + OidText(first),
             "its header counts 3 elements, but the chain has 2 nodes", "1 list nodes belong to no list"};
       }},
      {"wrong count",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.shows_list, 12, 7); },
       [](const std::string&, const Sample& s) {
         // Byte 12 of the list's payload holds its element count.
         return std::vector<std::string>{"list " + OidText(s.shows_list) +
                                         ": its header counts 7 elements, but the chain has 3 nodes"};
       }},
      {"wrong last node",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.shows_list, 4, Nodes(f, s.shows_list)[0]); },
       [](const std::string&, const Sample&) { return std::vector<std::string>{"as the last node, but the chain ends at"}; }},
      {"list element deleted",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, Nodes(f, s.shows_list)[1], 4, s.deleted); },
       [](const std::string&, const Sample& s) {
         // A node's byte 4 names its element.
         return std::vector<std::string>{"names the element " + OidText(s.deleted) + ", which is deleted"};
       }},
      {"list element outside the list's typing",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, Nodes(f, s.shows_list)[1], 4, s.channel); },
       [](const std::string&, const Sample&) {
         // The channel is of class 1, outside the list's class 2 typing.
         return std::vector<std::string>{"of class 1: the list holds class 2 and its descendants only"};
       }},
      {"root naming a deleted element",
       [](const std::string& f, const Sample& s) {
         // The first root's entry holds the object at byte 4, the name at byte 0.
         Oid entry = PayloadOid(f, Nodes(f, RootList(f))[0], 4);
         PatchPayloadOid(f, entry, 4, s.deleted);
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{"\"channel\" names the object " + OidText(s.deleted) + ", which is deleted"};
       }},
      {"root name freed",
       [](const std::string& f, const Sample&) {
         Oid entry = PayloadOid(f, Nodes(f, RootList(f))[1], 4);
         Oid name = PayloadOid(f, entry, 0);
         // Rewrites the second root's name cell so it reads as free, although it is not on the
         // free list.
         test::PatchFile(f, test::CellOffset(name), std::string("\0\0\0\0\0\x01", 6));
       },
       [](const std::string&, const Sample&) { return std::vector<std::string>{"is a free cell, not a short string (type 3)", "not on the free list"}; }},
      {"header's root list deleted",
       [](const std::string& f, const Sample& s) {
         // The header's root-list field now names the deleted string.
         test::PatchFile(f, test::CellOffset(MakeOid(1, 1)) + kHdrRootList, test::U32Bytes(s.deleted));
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{"the header's root list " + OidText(s.deleted) + " is deleted, not a list (type 7)"};
       }},
      {"reference to a deleted element",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.news, 4, s.deleted); },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{"object " + OidText(s.news) + " of class tShow: attribute channel names " +
                                         OidText(s.deleted) + ", which is deleted"};
       }},
      {"reference to an object of a class the attribute does not allow",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.news, 4, s.weather); },
       [](const std::string&, const Sample&) {
         // weather is a tShow (class 2), where the channel attribute allows tChannel only.
         return std::vector<std::string>{"attribute channel names", "of class 2, not of a class the attribute allows"};
       }},
      {"member of the wrong type",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.channel, 4, s.text300); },
       [](const std::string&, const Sample& s) {
         // Byte 4 of the channel is its logo; a long text takes the place of its short string.
         return std::vector<std::string>{"attribute logo names " + OidText(s.text300) +
                                         ", which is a long text (type 21), not a short string (type 3)"};
       }},
      {"long text attribute naming a byte block",
       [](const std::string& f, const Sample& s) { PatchPayloadOid(f, s.news, 0, s.memo); },
       [](const std::string&, const Sample& s) {
         // Byte 0 of a show is its title.
         return std::vector<std::string>{"object " + OidText(s.news) + " of class tShow: attribute title names " +
                                         OidText(s.memo) + ", which is a byte block (type 15), not a long text (type 21)"};
       }},
      {"record of the wrong size",
       // 39 bytes need as many continuation cells as 40: only the size is wrong.
       [](const std::string& f, const Sample& s) {
         // The length field now says 39 bytes, one short of the film's 40.
         test::PatchFile(f, test::CellOffset(s.film) + kOffLength, std::string("\x27\x00", 2));
       },
       [](const std::string&, const Sample& s) {
         return std::vector<std::string>{"object " + OidText(s.film) + " of class tFilm: its record has 39 bytes, the class's 40"};
       }},
      {"object of an unknown class",
       [](const std::string& f, const Sample& s) { test::PatchFile(f, test::CellOffset(s.weather) + kOffClass, "\x09"); },
       [](const std::string&, const Sample& s) {
         // Class number 9 is not one the schema defines.
         return std::vector<std::string>{"object " + OidText(s.weather) + " has class number 9, which the schema does not define"};
       }},
      {"truncated file",
       [](const std::string& f, const Sample&) {
         std::string b = test::ReadFileBytes(f);
         // Cutting 100 bytes leaves a size that is not a multiple of the page size.
         test::WriteFileBytes(f, b.substr(0, b.size() - 100));
       },
       [](const std::string&, const Sample&) {
         return std::vector<std::string>{"cannot open", "the file size is no whole number of pages"};
       }},
  };
  return table;
}

TEST_F(IntegrityCheckTest, EachDamageIsReported) {
  for (const Damage& d : Damages()) {
    // Restoring the sound bytes first keeps each damage on its own.
    test::WriteFileBytes(file_, good_);
    std::vector<std::string> lines;
    if (d.while_open) {
      // The mapping is shared: bytes patched in the file are what the open database sees.
      TvDb db;
      // The file is opened before the patch, so only the check itself can see the damage.
      ASSERT_TRUE(db.OpenFile(file_, kWord)) << d.name;
      d.apply(file_, s_);
      lines = CheckIntegrity(db);
      db.CloseFile(false);
    } else {
      d.apply(file_, s_);
      lines = CheckFileIntegrity(file_, kWord);
    }
    for (const std::string& words : d.words(file_, s_))
      EXPECT_TRUE(AnyLineHas(lines, words)) << d.name << ": no line says \"" << words << "\"; got:" << Joined(lines);
  }
}

TEST_F(IntegrityCheckTest, PendingUndoFileIsCheckedOnARolledBackCopy) {
  // A crashed session: the film was rewritten (its page went to the undo
  // file), then its cell was garbled before the process died.
  std::string crashed_bytes, undo_bytes;
  {
    TvDb db;
    ASSERT_TRUE(db.OpenFile(file_, kWord));
    tShow news(&db);
    news.SetOid(s_.news);
    // Loading, changing and storing news writes the undo image of its page before the page
    // changes.
    news.Load();
    news.genre = 5;
    news.Store();
    // The type byte is garbled after the store, through the file, while the database is still
    // open.
    test::PatchFile(file_, test::CellOffset(s_.news) + kOffType, std::string(1, '\x04'));
    crashed_bytes = test::ReadFileBytes(file_);
    undo_bytes = test::ReadFileBytes(file_ + ".und");
    db.CloseFile(false);
  }
  ASSERT_GE(undo_bytes.size(), size_t(kPageSize));
  std::string crashed = dir_.File("crashed.qdb");
  test::WriteFileBytes(crashed, crashed_bytes);
  test::WriteFileBytes(crashed + ".und", undo_bytes);

  // The check must roll back a copy using the undo image: it reports nothing and leaves both files
  // unchanged.
  EXPECT_EQ(CheckFileIntegrity(crashed, kWord), std::vector<std::string>{});
  EXPECT_EQ(test::ReadFileBytes(crashed), crashed_bytes);
  EXPECT_EQ(test::ReadFileBytes(crashed + ".und"), undo_bytes);

  // Without the undo file the garbled cell is what the file holds.
  ::unlink((crashed + ".und").c_str());
  std::vector<std::string> lines = CheckFileIntegrity(crashed, kWord);
  EXPECT_TRUE(AnyLineHas(lines, OidText(s_.news) + ": element type 4 is no valid type")) << Joined(lines);
}

TEST_F(IntegrityCheckTest, FilesThatCannotBeCheckedGiveOneLine) {
  // A file that cannot be checked gives exactly one line, naming the file and the reason.
  std::vector<std::string> missing = CheckFileIntegrity(dir_.File("none.qdb"), kWord);
  ASSERT_EQ(missing.size(), 1u) << Joined(missing);
  EXPECT_TRUE(AnyLineHas(missing, "cannot open " + dir_.File("none.qdb"))) << Joined(missing);
  EXPECT_TRUE(AnyLineHas(missing, "does not exist")) << Joined(missing);

  // Open in this process: not joined (that would make the open file read-only).
  TvDb db;
  ASSERT_TRUE(db.OpenFile(file_, kWord));
  // Checking a file this process has open is refused with one line, and the open database stays
  // writable.
  std::vector<std::string> open = CheckFileIntegrity(file_, kWord);
  ASSERT_EQ(open.size(), 1u) << Joined(open);
  EXPECT_TRUE(AnyLineHas(open, "open in this process")) << Joined(open);
  EXPECT_NE(test::NewString(db, "still writable"), kNullOid);

  // Inside a transaction level the file lacks the level's changes.
  db.BeginLevel();
  std::vector<std::string> in_level = CheckIntegrity(db);
  ASSERT_EQ(in_level.size(), 1u) << Joined(in_level);
  EXPECT_TRUE(AnyLineHas(in_level, "transaction level")) << Joined(in_level);
  db.AbortLevel();
}

TEST_F(IntegrityCheckTest, ExtraChecksRunOnTheApplicationsDatabase) {
  FileCheckOptions options;
  // make_database makes the check load objects as TvDb classes, so MakeObject yields a tChannel;
  // extra_checks' lines join the result, and expecting only that line shows the sound file reports
  // nothing else.
  options.make_database = [] { return std::make_unique<TvDb>(); };
  options.extra_checks = [&](d_Database& db, std::vector<std::string>& problems) {
    std::unique_ptr<d_Object> channel = db.MakeObject(s_.channel);
    auto* c = dynamic_cast<tChannel*>(channel.get());
    problems.push_back(c ? "channel " + c->name : "no channel");
  };
  EXPECT_EQ(CheckFileIntegrity(file_, kWord, options), std::vector<std::string>{"channel Channel One"});
}

TEST_F(IntegrityCheckTest, RandomDamageNeverCrashes) {
  // Damage lands, in turn, on the bytes that describe an element's first
  // cell (link, flags, type, class, length), anywhere in a used cell, and on
  // the describing bytes of any cell (free ones and the header included).
  std::vector<uint64_t> firsts, used, all;
  for (uint32_t page = 1; page <= good_.size() / kPageSize; ++page)
    for (uint32_t slot = 1; slot <= kCellsPerPage; ++slot) {
      uint64_t off = test::CellOffset(MakeOid(page, slot));
      // A cell is free only if it is not a continuation cell and its type byte is kTypeFree.
      bool continuation = good_[off + kOffFlags] & kFlagContinuation;
      bool free = !continuation && uint8_t(good_[off + kOffType]) == kTypeFree;
      all.push_back(off);
      if (!free) used.push_back(off);
      if (!free && !continuation) firsts.push_back(off);
    }
  ASSERT_GT(firsts.size(), 50u);
  std::mt19937 rng(11);
  int refused = 0, reported = 0;
  for (int round = 0; round < 100; ++round) {
    std::string damaged = good_;
    int flips = 1 + int(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      // Flips rotate over the three pools, so each round with three or more flips hits an
      // element's first cell, a used cell and any cell.
      const std::vector<uint64_t>& pool = i % 3 == 0 ? firsts : i % 3 == 1 ? used : all;
      uint64_t cell = pool[rng() % pool.size()];
      // For used cells any byte may change; otherwise only the bytes up to the end of the length
      // field.
      damaged[cell + (i % 3 == 1 ? rng() % kCellSize : rng() % (kOffLength + 4))] = char(rng() & 0xFF);
    }
    test::WriteFileBytes(file_, damaged);
    std::vector<std::string> lines = CheckFileIntegrity(file_, kWord);
    // A report may be empty, but none of its lines may be.
    for (const std::string& l : lines) EXPECT_FALSE(l.empty());
    if (AnyLineHas(lines, "cannot open"))
      ++refused;
    else if (!lines.empty())
      ++reported;
  }
  // The sweep must reach both the refused open and the checks proper.
  EXPECT_GT(refused, 0);
  // More than half of the 100 rounds must get past opening and report problems.
  EXPECT_GT(reported, 50);
}

}  // namespace
}  // namespace zlt
