// Compaction of a small TV-like database: channels owning their programme
// lists (a relationship with the programme's channel reference), alarms
// referring to programmes, a group whose item list holds the group itself,
// texts, memos and garbage (deleted objects, strings nobody references).
// The copy is checked by walking the old and the new file in step from
// their roots; failures are checked to leave the file as it was.
#include "engine/compressor.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/engine_hook.h"
#include "engine/ext_obj.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"
#include "engine/schema_view.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using test::FileExists;
using test::ReadFileBytes;

constexpr int kChanelClass = 1, kPerClass = 2, kAlarmClass = 3, kGroupClass = 4;
constexpr int kChanelList = 4, kPerChanel = 3;
constexpr char kWord[] = "abcdefghi";

class tChanel : public user_d_Object {
 public:
  explicit tChanel(d_Database* db) : user_d_Object(db) {
    AddString(name);                                     // 1  [0..3]
    AddInt32(zone);                                      // 2  [4..7]
    info = &AddMember<d_String>();                       // 3  [8..11]
    List = &AddList(kPerClass, kPerClass, kPerChanel);   // 4  [12..15]
    notes = &AddMember<d_SMemo>();                       // 5  [16..19]
    logo = &AddMember<d_AMemo>();                        // 6  [20..23]
  }
  int ClassNumber() const override { return kChanelClass; }
  std::string name;
  int32_t zone = 0;
  d_String* info;
  d_List* List;
  d_SMemo* notes;
  d_AMemo* logo;
};

class tPer : public user_d_Object {
 public:
  explicit tPer(d_Database* db) : user_d_Object(db) {
    AddDateTime(dBegin);                                 // 1  [0..7]
    AddString(title);                                    // 2  [8..11]
    chanel = &AddRef(kChanelClass, kChanelList);         // 3  [12..15]
    AddShortString(director, 20);                        // 4  [16..36]
  }
  int ClassNumber() const override { return kPerClass; }
  TDateTime dBegin = 0;
  std::string title;
  d_Ref* chanel;
  std::string director;
};

class tAlarm : public user_d_Object {
 public:
  explicit tAlarm(d_Database* db) : user_d_Object(db) {
    per = &AddRef(kPerClass);                            // 1  [0..3]
    AddDateTime(when);                                   // 2  [4..11]
    label = &AddMember<d_ChStr>();                       // 3  [12..15]
  }
  int ClassNumber() const override { return kAlarmClass; }
  d_Ref* per;
  TDateTime when = 0;
  d_ChStr* label;
};

class tGroup : public user_d_Object {
 public:
  explicit tGroup(d_Database* db) : user_d_Object(db) {
    AddString(name);                                     // 1  [0..3]
    items = &AddList(0);                                 // 2  [4..7]
  }
  int ClassNumber() const override { return kGroupClass; }
  std::string name;
  d_List* items;
};

class TvDb : public TSysQDBase {
 public:
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override {
    switch (cls) {
      case kChanelClass: return std::make_unique<tChanel>(this);
      case kPerClass: return std::make_unique<tPer>(this);
      case kAlarmClass: return std::make_unique<tAlarm>(this);
      case kGroupClass: return std::make_unique<tGroup>(this);
      default: return nullptr;
    }
  }

 protected:
  void DeleteAppObject(Oid oid) override {
    if (std::unique_ptr<d_Object> obj = MakeObject(oid)) obj->DeletePersistent();
  }
};

using Attr = SchemaBuilder::Attr;
using Var = SchemaBuilder::Var;

void WriteSchema(d_Database& db, int bad_code = 0) {
  SchemaBuilder b;
  int chanel = b.AddClass("tChanel");
  int per = b.AddClass("tPer");
  int alarm = b.AddClass("tAlarm");
  int group = b.AddClass("tGroup");
  b.AddAttribute(chanel, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(chanel, Attr{.name = "zone", .code = kAttrInt32});
  b.AddAttribute(chanel, Attr{.name = "info", .code = kAttrString});
  b.AddAttribute(chanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = per,
                              .relation_class = per, .inverse = "chanel"});
  b.AddAttribute(chanel, Attr{.name = "notes", .code = kAttrMemo});
  b.AddAttribute(chanel, Attr{.name = "logo", .code = kAttrAMemo});
  b.AddAttribute(per, Attr{.name = "dBegin", .code = kAttrDateTime});
  b.AddAttribute(per, Attr{.name = "title", .code = kAttrLongText});
  b.AddAttribute(per, Attr{.name = "chanel", .code = kAttrInverseRef, .direct_type = kTypeObject,
                           .target_class = chanel, .relation_class = chanel, .inverse = "List"});
  b.AddAttribute(per, Attr{.name = "director", .code = kAttrShortString, .length = 20});
  b.AddAttribute(alarm, Attr{.name = "per", .code = kAttrRef, .direct_type = kTypeObject, .target_class = per});
  b.AddAttribute(alarm, Attr{.name = "when", .code = kAttrDateTime});
  b.AddAttribute(alarm, Attr{.name = "label", .code = bad_code ? bad_code : kAttrChStr});
  b.AddAttribute(group, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(group, Attr{.name = "items", .code = kAttrList});
  b.AddVariable(Var{.name = "Chanels", .code = kAttrList, .root_name = "Chanels", .direct_type = kTypeObject,
                    .target_class = chanel});
  b.AddVariable(Var{.name = "Alarms", .code = kAttrList, .root_name = "Alarms", .direct_type = kTypeObject,
                    .target_class = alarm});
  b.AddVariable(Var{.name = "Info", .code = kAttrStruct, .root_name = "Info", .target_class = group});
  b.Write(db, "tv");
}

// ---------------------------------------------------------------- looking at files

// First cells of elements of `type` (and class `cls` when not 0) in a file.
int CountElements(const std::string& file, int type, int cls = 0) {
  std::string bytes = ReadFileBytes(file);
  int n = 0;
  for (uint64_t page = 1; page * kPageSize <= bytes.size(); ++page)
    for (uint32_t slot = 1; slot <= kCellsPerPage; ++slot) {
      if (page == 1 && slot == 1) continue;
      const auto* c = reinterpret_cast<const uint8_t*>(bytes.data() + test::CellOffset(MakeOid(uint32_t(page), slot)));
      if (c[kOffFlags] & kFlagContinuation) continue;
      if (c[kOffType] == type && (cls == 0 || c[kOffClass] == cls)) ++n;
    }
  return n;
}

std::string Payload(d_Database& db, Oid oid) {
  std::string bytes(db.ElementSize(oid), '\0');
  EXPECT_TRUE(db.ReadElement(oid, bytes.data(), bytes.size(), db.ElementClass(oid), db.ElementType(oid)));
  return bytes;
}

// Walks two databases in step from pairs of OIDs through lists and through
// every OID-holding attribute of the schema, and records each difference.
// An element of the first must always pair with the same element of the
// second and the other way round, so shared objects stay shared.
class GraphComparer {
 public:
  GraphComparer(d_Database& a, d_Database& b) : a_(a), b_(b), layouts_(ClassLayoutTable(a.Project())) {}

  void Compare(Oid x, Oid y, const std::string& where) {
    if (x == kNullOid || y == kNullOid) {
      if (x != y) Differ(where, "null on one side only");
      return;
    }
    auto seen = pairs_.find(x);
    if (seen != pairs_.end()) {
      if (seen->second != y) Differ(where, "paired with another element before");
      return;
    }
    if (!back_.insert(y).second) Differ(where, "two elements copied into one");
    pairs_[x] = y;
    int type = a_.ElementType(x);
    if (b_.ElementType(y) != type) return Differ(where, "element types differ");
    ++types[type];
    if (type == kTypeList) {
      if (Payload(a_, x).substr(8, 4) != Payload(b_, y).substr(8, 4)) Differ(where, "list typing differs");
      std::vector<Oid> ex = ListElementOids(a_, x), ey = ListElementOids(b_, y);
      if (ex.size() != ey.size()) return Differ(where, "list lengths differ");
      for (size_t i = 0; i < ex.size(); ++i) Compare(ex[i], ey[i], where + "[" + std::to_string(i) + "]");
      return;
    }
    std::string px = Payload(a_, x), py = Payload(b_, y);
    if (px.size() != py.size()) return Differ(where, "payload sizes differ");
    if (type != kTypeObject) {
      if (px != py) Differ(where, "payloads differ");
      return;
    }
    int cls = a_.ElementClass(x);
    if (b_.ElementClass(y) != cls) return Differ(where, "classes differ");
    std::vector<bool> oid_byte(px.size(), false);
    for (const ClassLayout::Field& f : layouts_[size_t(cls) - 1].fields) {
      if (AttributeWidth(f.code, f.length) != 4 || !IsOid(f.code)) continue;
      size_t at = size_t(f.offset - 1);
      for (size_t k = at; k < at + 4; ++k) oid_byte[k] = true;
      Compare(GetU32(reinterpret_cast<const uint8_t*>(px.data()) + at),
              GetU32(reinterpret_cast<const uint8_t*>(py.data()) + at), where + "." + f.name);
    }
    for (size_t k = 0; k < px.size(); ++k)
      if (!oid_byte[k] && px[k] != py[k]) return Differ(where, "inline bytes differ");
  }

  std::vector<std::string> differences;
  std::map<int, int> types;  // distinct elements reached, by element type

 private:
  static bool IsOid(int code) { return IsObjectTypeCode(code) || code == kAttrLongText; }
  void Differ(const std::string& where, const std::string& what) { differences.push_back(where + ": " + what); }

  d_Database& a_;
  d_Database& b_;
  std::vector<ClassLayout> layouts_;
  std::map<Oid, Oid> pairs_;
  std::set<Oid> back_;
};

class RecordingHook : public EngineHook {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind kind) override {
    (void)caption;
    messages.push_back(text);
    kinds.push_back(kind);
  }
  std::vector<std::string> messages;
  std::vector<EngineMessageKind> kinds;
};

// ---------------------------------------------------------------- the fixture

// Public: the tables of cases below work on the fixture through lambdas.
class CompressTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetEngineHook(&hook_);
    Reset("db");
  }
  void TearDown() override { SetEngineHook(nullptr); }

  // A fresh folder for the next case of a table.
  void Reset(const std::string& name) {
    if (db_.IsOpen()) db_.CloseFile(false);
    folder_ = dir_.File(name);
    ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
    file_ = In("tv.qdb");
    pers_.clear();
    hook_.messages.clear();
  }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  // The sample database, left open in db_ for additions.
  void Build(const std::string& word = kWord) {
    word_ = word;
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, word));
    ASSERT_TRUE(db_.OpenFile(file_, word));
    WriteSchema(db_);
    chanels_ = NewRootList("Chanels", kChanelClass);
    alarms_ = NewRootList("Alarms", kAlarmClass);
    for (int c = 0; c < 3; ++c) {
      tChanel ch(&db_);
      ch.name = "Канал " + std::to_string(c);
      ch.zone = c;
      ch.info->set_value(std::string(300, char('a' + c)));
      ch.notes->set_lines({"first line", "second line"});
      ch.logo->set_data(std::string(5000, char(c)));  // several cells
      ch.CreatePersistent();
      Append(chanels_, ch);
      for (int p = 0; p < 4; ++p) {
        tPer per(&db_);
        per.dBegin = 45000 + c + p / 10.0;
        per.title = "Передача " + std::to_string(c) + "." + std::to_string(p);
        per.director = "Режиссёр " + std::to_string(p);
        per.CreatePersistent();
        per.chanel->SetTarget(ch.oid());
        per.Store();
        pers_.push_back(per.oid());
      }
    }
    // Reached by two paths: its channel's list and an alarm.
    alarm_twice_ = NewAlarm(pers_[5], "twice");
    // Reached only through an alarm's reference.
    tPer orphan(&db_);
    orphan.title = "only referenced";
    orphan.CreatePersistent();
    orphan_ = orphan.oid();
    alarm_orphan_ = NewAlarm(orphan_, "orphan");
    NewAlarm(kNullOid, "none");
    // A group whose item list holds the group itself and a channel.
    tGroup g(&db_);
    g.name = "все";
    g.CreatePersistent();
    g.items->Append(g);
    tChanel first(&db_);
    first.SetOid(ListElementOids(db_, chanels_)[0]);
    g.items->Append(first);
    group_ = g.oid();
    ASSERT_TRUE(db_.AddRoot("Info", group_));
    // A root no variable describes.
    loose_ = test::NewString(db_, "loose text");
    ASSERT_TRUE(db_.AddRoot("Loose", loose_));
    db_.StoreSignature("signature bytes");
  }

  // Garbage: a deleted programme (with its channel's list updated) and
  // strings nobody references.
  void AddGarbage(int strings = 300) {
    db_.DeleteByOid(pers_[10]);
    for (int i = 0; i < strings; ++i) test::NewString(db_, "unreachable " + std::string(100, 'x'));
  }

  Oid NewRootList(const std::string& name, int cls) {
    d_List list(&db_);
    list.SetElementTyping(kTypeObject, cls);
    list.CreatePersistent();
    EXPECT_TRUE(db_.AddRoot(name, list.oid()));
    return list.oid();
  }
  void Append(Oid list_oid, d_Object& obj) {
    d_List list(&db_);
    list.SetOid(list_oid);
    list.Load();
    list.Append(obj);
  }
  Oid NewAlarm(Oid per, const std::string& label) {
    tAlarm a(&db_);
    a.per->SetTargetOnly(per);
    a.when = 45001.5;
    a.label->set_value(label);
    a.CreatePersistent();
    Append(alarms_, a);
    return a.oid();
  }
  // Overwrites the alarm's programme reference in its record.
  void SetAlarmTarget(Oid alarm, Oid target) {
    std::string rec = Payload(db_, alarm);
    PutU32(reinterpret_cast<uint8_t*>(rec.data()), target);
    ASSERT_TRUE(db_.RewriteElement(alarm, rec.data(), rec.size(), kAlarmClass, kTypeObject));
  }

  void Close() { db_.CloseFile(true); }

  bool Compress(TqdbCompressor& c) {
    stages_.clear();
    progress_.clear();
    return c.Run([this](const std::string& text, void* data) {
                   EXPECT_EQ(data, &stages_);
                   stages_.push_back(text);
                 },
                 &stages_,
                 [this](double value, void* data) {
                   EXPECT_EQ(data, &progress_);
                   progress_.push_back(value);
                 },
                 &progress_);
  }
  bool Compress() {
    TqdbCompressor c(file_, word_);
    bool ok = Compress(c);
    error_ = c.ErrorText();
    return ok;
  }

  // After a failure: the file as it was and nothing else (no copy, no
  // backup, no undo file), and nobody holds it.
  void ExpectUntouched(const std::string& before) {
    EXPECT_EQ(ReadFileBytes(file_), before);
    EXPECT_EQ(test::FolderEntries(folder_), std::vector<std::string>{"tv.qdb"});
    EXPECT_FALSE(KernelFileIsOpen(file_));
  }

  template <typename T>
  std::unique_ptr<T> Get(d_Database& db, Oid oid) {
    auto obj = std::make_unique<T>(&db);
    obj->SetOid(oid);
    obj->Load();
    return obj;
  }

  RecordingHook hook_;
  test::TempDir dir_;
  std::string folder_;
  std::string file_;
  std::string word_ = kWord;
  TvDb db_;
  Oid chanels_ = kNullOid, alarms_ = kNullOid, group_ = kNullOid, orphan_ = kNullOid;
  Oid alarm_twice_ = kNullOid, alarm_orphan_ = kNullOid, loose_ = kNullOid;
  std::vector<Oid> pers_;
  std::vector<std::string> stages_;
  std::vector<double> progress_;
  std::string error_;
};

std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

// ---------------------------------------------------------------- a whole run

class CompressWordTest : public CompressTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CompressWordTest, KeepsRootsAndContentAndDropsTheGarbage) {
  Build(GetParam());
  AddGarbage();
  Close();
  const std::string before = ReadFileBytes(file_);
  ASSERT_GT(CountElements(file_, kTypeDeleted), 0);

  // While the copy runs, it is preallocated to the source's size and
  // neither file gets undo images.
  TqdbCompressor comp(file_, GetParam());
  EXPECT_EQ(comp.ScratchPath(), "");
  uint64_t smallest_copy = UINT64_MAX, undo_bytes = 0;
  std::string scratch;
  comp.SetMessagePump([&] {
    scratch = comp.ScratchPath();
    smallest_copy = std::min(smallest_copy, test::FileSize(scratch));
    undo_bytes += test::FileSize(scratch + ".und") + test::FileSize(file_ + ".und");
  });
  ASSERT_TRUE(Compress(comp)) << comp.ErrorText();
  EXPECT_EQ(comp.ErrorText(), "");
  EXPECT_EQ(smallest_copy, before.size());
  EXPECT_EQ(undo_bytes, 0u);
  EXPECT_EQ(stages_, (std::vector<std::string>{Cp("Создание пустой БД для копии"), Cp("Копирование проекта"),
                                               Cp("Копирование объектов"), Cp("Коррекция ссылок"),
                                               Cp("Закрытие базы данных"), ""}));
  // Rising in steps of at least 0.01 through both phases up to the end.
  ASSERT_FALSE(progress_.empty());
  for (size_t i = 1; i < progress_.size(); ++i) EXPECT_GE(progress_[i], progress_[i - 1] + 0.01 - 1e-12);
  EXPECT_LT(progress_.front(), 0.7);
  EXPECT_GT(progress_.back(), 0.98);
  EXPECT_LE(progress_.back(), 1.0 + 1e-12);

  // Written in a folder of its own beside the database, under its name;
  // nothing is left of it but the new file.
  EXPECT_EQ(scratch.rfind(file_ + ".compact-", 0), 0u) << scratch;
  EXPECT_EQ(scratch.substr(scratch.size() - 7), "/tv.qdb");
  EXPECT_EQ(comp.ScratchPath(), "");
  const std::string backup = In("tv.bak");
  EXPECT_EQ(ReadFileBytes(backup), before);
  EXPECT_EQ(test::FolderEntries(folder_), (std::vector<std::string>{"tv.bak", "tv.qdb"}));
  EXPECT_LT(test::FileSize(file_), before.size());
  EXPECT_EQ(CountElements(file_, kTypeDeleted), 0);

  TSysQDBase old_db, new_db;
  ASSERT_TRUE(old_db.OpenFile(backup, GetParam()));
  ASSERT_TRUE(new_db.OpenFile(file_, GetParam()));
  EXPECT_EQ(new_db.StringsEnciphered(), !GetParam().empty());
  EXPECT_EQ(KernelGetVersion(new_db.db_handle(), new_db.user_handle()), 9);
  EXPECT_EQ(new_db.Project().classes().size(), 4u);
  EXPECT_EQ(new_db.Project().variables().size(), 3u);
  EXPECT_TRUE(new_db.CheckSignature("signature bytes"));
  auto old_roots = old_db.Roots(), new_roots = new_db.Roots();
  ASSERT_EQ(old_roots.size(), new_roots.size());
  GraphComparer cmp(old_db, new_db);
  for (size_t i = 0; i < old_roots.size(); ++i) {
    EXPECT_EQ(new_roots[i].first, old_roots[i].first);
    cmp.Compare(old_roots[i].second, new_roots[i].second, old_roots[i].first);
  }
  EXPECT_EQ(cmp.differences, std::vector<std::string>{});
  // Every string of the copy is one the roots reach; the unreachable ones stayed behind.
  EXPECT_EQ(CountElements(file_, kTypeString), cmp.types[kTypeString]);
  EXPECT_GE(CountElements(backup, kTypeString), cmp.types[kTypeString] + 300);
  EXPECT_EQ(cmp.types[kTypeObject], 3 + 11 + 1 + 3 + 1);  // channels, programmes, orphan, alarms, group
  old_db.CloseFile(false);

  // The application reads the copy through its classes.
  TvDb app;
  ASSERT_TRUE(app.OpenFile(file_, GetParam()));
  Oid chanels = app.LookupRoot("Chanels");
  std::vector<Oid> chanel_oids = ListElementOids(app, chanels);
  ASSERT_EQ(chanel_oids.size(), 3u);
  auto ch = Get<tChanel>(app, chanel_oids[2]);
  EXPECT_EQ(ch->name, "Канал 2");
  EXPECT_EQ(ch->info->value(), std::string(300, 'c'));
  EXPECT_EQ(ch->notes->lines(), (TextArray{"first line", "second line"}));
  EXPECT_EQ(ch->logo->data(), std::string(5000, char(2)));
  std::vector<Oid> pers = ch->List->ElementOids();
  ASSERT_EQ(pers.size(), 3u);  // one of four was deleted
  for (Oid p : pers) EXPECT_EQ(Get<tPer>(app, p)->chanel->target(), chanel_oids[2]);
  EXPECT_EQ(Get<tPer>(app, pers[0])->director, "Режиссёр 0");
  app.CloseFile(false);
  new_db.CloseFile(false);
}

INSTANTIATE_TEST_SUITE_P(Words, CompressWordTest, ::testing::Values(std::string(), std::string(kWord)),
                         [](const auto& info) { return info.param.empty() ? "NoWord" : "Word"; });

// A programme in its channel's list and referenced by an alarm is one
// element in the copy; a programme only an alarm refers to is copied when
// the reference is corrected; the group's list holds the group's copy.
TEST_F(CompressTest, SharedObjectsStayShared) {
  Build();
  Close();
  ASSERT_TRUE(Compress()) << error_;
  EXPECT_EQ(CountElements(file_, kTypeObject, kPerClass), 13);

  TvDb app;
  ASSERT_TRUE(app.OpenFile(file_, kWord));
  std::vector<Oid> chanels = ListElementOids(app, app.LookupRoot("Chanels"));
  std::vector<Oid> alarms = ListElementOids(app, app.LookupRoot("Alarms"));
  ASSERT_EQ(chanels.size(), 3u);
  ASSERT_EQ(alarms.size(), 3u);
  Oid listed = Get<tChanel>(app, chanels[1])->List->ElementOids()[1];
  EXPECT_EQ(Get<tAlarm>(app, alarms[0])->per->target(), listed);
  Oid orphan = Get<tAlarm>(app, alarms[1])->per->target();
  ASSERT_EQ(app.ElementType(orphan), kTypeObject);
  EXPECT_EQ(Get<tPer>(app, orphan)->title, "only referenced");
  EXPECT_EQ(Get<tAlarm>(app, alarms[2])->per->target(), kNullOid);
  EXPECT_EQ(Get<tAlarm>(app, alarms[2])->label->value(), "none");

  Oid group = app.LookupRoot("Info");
  auto g = Get<tGroup>(app, group);
  EXPECT_EQ(g->name, "все");
  EXPECT_EQ(g->items->ElementOids(), (std::vector<Oid>{group, chanels[0]}));
  app.CloseFile(false);
}

// A reference to what is no stored object any more holds null afterwards.
TEST_F(CompressTest, ReferenceToVanishedObjectBecomesNull) {
  struct Case {
    const char* name;
    std::function<Oid(CompressTest&)> target;
  };
  const std::vector<Case> cases = {
      {"deleted programme",
       [](CompressTest& t) {
         Oid per = t.pers_[5];
         t.db_.DeleteByOid(per);
         EXPECT_EQ(t.db_.ElementType(per), kTypeDeleted);
         return per;
       }},
      {"beyond the file", [](CompressTest& t) { return MakeOid(uint32_t(t.db_.PageCount() + 3), 7); }},
      {"free cell",
       [](CompressTest& t) {
         Oid free = MakeOid(uint32_t(t.db_.PageCount()), kCellsPerPage);
         EXPECT_EQ(t.db_.ElementType(free), kTypeFree);
         return free;
       }},
      {"list node",
       [](CompressTest& t) {
         uint8_t h[16];
         EXPECT_TRUE(t.db_.ReadElement(t.chanels_, h, 16, 0, kTypeList));
         return Oid(GetU32(h));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.name);
    Build();
    Oid bad = c.target(*this);
    SetAlarmTarget(alarm_twice_, bad);
    Close();
    ASSERT_TRUE(Compress()) << error_;
    TvDb app;
    ASSERT_TRUE(app.OpenFile(file_, kWord));
    std::vector<Oid> alarms = ListElementOids(app, app.LookupRoot("Alarms"));
    auto a = Get<tAlarm>(app, alarms[0]);
    EXPECT_EQ(a->per->target(), kNullOid);
    EXPECT_EQ(a->label->value(), "twice");
    app.CloseFile(false);
  }
}

// ---------------------------------------------------------------- failures

TEST_F(CompressTest, CancelLeavesTheFileUntouched) {
  Build();
  AddGarbage(10);
  Close();
  const std::string before = ReadFileBytes(file_);
  struct Case {
    const char* name;
    int at_pump;           // cancel at this call of the message pump (0: never)
    double at_progress;    // cancel once progress reaches this (0: never)
  };
  for (const Case& c : std::vector<Case>{{"first list", 1, 0},
                                         {"inside a channel", 6, 0},
                                         {"copy phase", 0, 0.3},
                                         {"correction phase", 0, 0.75}}) {
    SCOPED_TRACE(c.name);
    TqdbCompressor comp(file_, kWord);
    int pumps = 0;
    comp.SetMessagePump([&] {
      if (++pumps == c.at_pump) comp.Cancel();
    });
    bool ok = comp.Run(nullptr, nullptr,
                       [&](double v, void*) {
                         if (c.at_progress && v >= c.at_progress) comp.Cancel();
                       },
                       nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(comp.ErrorText(), Cp("Сжатие прервано"));
    ExpectUntouched(before);
  }
}

TEST_F(CompressTest, TooLittleFreeSpaceFailsBeforeWriting) {
  Build();
  Close();
  const std::string before = ReadFileBytes(file_);
  const uint64_t needed = before.size();  // pages x 32768
  std::string asked;
  {
    TqdbCompressor c(file_, kWord);
    c.SetFreeSpaceSource([&](const std::string& folder) {
      asked = folder;
      return needed - 1;
    });
    EXPECT_FALSE(Compress(c));
    EXPECT_EQ(c.ErrorText(), Cp("Недостаточно места на жестком диске"));
    EXPECT_EQ(asked, folder_);
    EXPECT_TRUE(stages_.empty());  // nothing was written
    ExpectUntouched(before);
  }
  TqdbCompressor c(file_, kWord);
  c.SetFreeSpaceSource([&](const std::string&) { return needed; });
  EXPECT_TRUE(Compress(c)) << c.ErrorText();
}

TEST_F(CompressTest, ReplacesAnOldBackup) {
  Build();
  Close();
  const std::string before = ReadFileBytes(file_);
  test::WriteFileBytes(In("tv.bak"), "an old backup");
  ASSERT_TRUE(Compress()) << error_;
  EXPECT_EQ(ReadFileBytes(In("tv.bak")), before);
  TvDb app;
  EXPECT_TRUE(app.OpenFile(file_, kWord));
}

// The swap at the end never leaves the file's name without a whole
// database: stopped after any step (as by a crash), the name holds the old
// file or the copy, and the backup name the old file.
TEST_F(CompressTest, EveryStepOfTheSwapLeavesADatabaseUnderItsName) {
  struct Case {
    const char* stop_after;  // the step whose hook raises; "" none
    bool copy_in_place;      // the file's name holds the copy (else the old file)
  };
  for (const Case& c : {Case{"backup kept", false}, Case{"copy in place", true}, Case{"", true}}) {
    SCOPED_TRACE(c.stop_after);
    Reset(std::string("swap ") + c.stop_after);
    Build();
    AddGarbage(50);
    Close();
    const std::string before = ReadFileBytes(file_);
    test::WriteFileBytes(In("tv.bak"), "an old backup");
    TqdbCompressor comp(file_, kWord);
    std::vector<std::string> steps;
    comp.SetSwapHook([&](const std::string& step) {
      steps.push_back(step);
      if (step == c.stop_after) throw std::runtime_error("stopped after " + step);
    });
    const bool ok = Compress(comp);
    EXPECT_EQ(ok, *c.stop_after == 0) << comp.ErrorText();
    EXPECT_EQ(steps.back(), *c.stop_after ? c.stop_after : "copy in place");
    // (Whole files compared as a truth value: a difference would print both.)
    EXPECT_TRUE(ReadFileBytes(In("tv.bak")) == before);
    if (c.copy_in_place)
      EXPECT_LT(test::FileSize(file_), before.size());
    else
      EXPECT_TRUE(ReadFileBytes(file_) == before);
    TvDb app;
    ASSERT_TRUE(app.OpenFile(file_, kWord));
    EXPECT_EQ(ListElementOids(app, app.LookupRoot("Chanels")).size(), 3u);
    EXPECT_EQ(ListElementOids(app, app.LookupRoot("Alarms")).size(), 3u);
    app.CloseFile(false);
    // Two files, each under one name only.
    EXPECT_EQ(test::FolderEntries(folder_), (std::vector<std::string>{"tv.bak", "tv.qdb"}));
    struct stat a, b;
    ASSERT_EQ(::stat(file_.c_str(), &a), 0);
    ASSERT_EQ(::stat(In("tv.bak").c_str(), &b), 0);
    EXPECT_EQ(a.st_nlink, c.copy_in_place ? 1u : 2u);
    EXPECT_EQ(a.st_ino == b.st_ino, !c.copy_in_place);
  }
}

// The copy is written under a name no other file has: files beside the
// database, whatever their names, are left alone.
TEST_F(CompressTest, LeavesOtherFilesAlone) {
  Build();
  Close();
  test::WriteFileBytes(In("tmp.qdb"), "a file of the user's");
  test::WriteFileBytes(In("tmp.qdb.und"), "another one");
  ASSERT_TRUE(Compress()) << error_;
  EXPECT_EQ(ReadFileBytes(In("tmp.qdb")), "a file of the user's");
  EXPECT_EQ(ReadFileBytes(In("tmp.qdb.und")), "another one");
  EXPECT_EQ(test::FolderEntries(folder_), (std::vector<std::string>{"tmp.qdb", "tmp.qdb.und", "tv.bak", "tv.qdb"}));
  TvDb app;
  ASSERT_TRUE(app.OpenFile(file_, kWord));
  EXPECT_EQ(ListElementOids(app, app.LookupRoot("Chanels")).size(), 3u);
  app.CloseFile(false);
}

// Compactions of two databases in one folder, running at the same time in
// two processes, each write their own copy: both complete, and each
// database (and each backup) keeps its own contents.
TEST_F(CompressTest, TwoCompactionsInOneFolderRunTogether) {
  const std::string names[2] = {"tv", "other"};
  for (const std::string& name : names) {
    file_ = In(name + ".qdb");
    Build();
    AddGarbage(20);
    ASSERT_TRUE(db_.AddRoot("Whose", test::NewString(db_, name)));
    Close();
  }
  // Each run waits at its copy stage until the other has reached its own,
  // so that both copies are being written at once.
  int to_other[2][2];
  ASSERT_EQ(::pipe(to_other[0]), 0);
  ASSERT_EQ(::pipe(to_other[1]), 0);
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] != 0) continue;
    ::alarm(120);  // a run that never ends fails the test instead of hanging it
    const int out = to_other[i][1], in = to_other[1 - i][0];
    ::close(to_other[i][0]);
    ::close(to_other[1 - i][1]);
    TqdbCompressor c(In(names[i] + ".qdb"), kWord);
    const bool ok = c.Run(
        [&](const std::string& text, void*) {
          if (text != Cp("Копирование объектов")) return;
          char b = 1;
          if (::write(out, &b, 1) != 1 || ::read(in, &b, 1) < 0) ::_exit(3);
        },
        nullptr, nullptr, nullptr);
    if (!ok) std::fprintf(stderr, "%s: %s\n", names[i].c_str(), Cp1251ToUtf8(c.ErrorText()).c_str());
    std::fflush(stderr);
    ::_exit(ok ? 0 : 1);
  }
  for (auto& pipe : to_other)
    for (int fd : pipe) ::close(fd);
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << names[i] << ": status " << status;
  }
  EXPECT_EQ(test::FolderEntries(folder_), (std::vector<std::string>{"other.bak", "other.qdb", "tv.bak", "tv.qdb"}));
  for (const std::string& name : names) {
    for (const char* ext : {".qdb", ".bak"}) {
      SCOPED_TRACE(name + ext);
      TvDb app;
      ASSERT_TRUE(app.OpenFile(In(name + ext), kWord));
      EXPECT_EQ(test::StringAt(app, app.LookupRoot("Whose")), name);
      EXPECT_EQ(ListElementOids(app, app.LookupRoot("Chanels")).size(), 3u);
      app.CloseFile(false);
    }
  }
}

TEST_F(CompressTest, PreparationFailures) {
  struct Case {
    const char* name;
    std::function<void(CompressTest&)> make;
    const char* message;  // UTF-8; the error text starts with it
    bool invalid_type_shown = false;
  };
  const std::vector<Case> cases = {
      {"no such file", [](CompressTest&) {}, "Неправильный путь к БД"},
      {"a folder", [](CompressTest& t) { ::mkdir(t.file_.c_str(), 0755); },
       "Неправильный путь к БД: a directory, not a database file"},
      {"read-only file",
       [](CompressTest& t) {
         t.Build();
         t.Close();
         ::chmod(t.file_.c_str(), 0444);
       },
       "Неправильный путь к БД: the file is read-only"},
      {"open elsewhere",
       [](CompressTest& t) {
         t.Build();  // stays open
       },
       "Неправильный путь к БД: in use by another process (the file is locked)"},
      {"not a database", [](CompressTest& t) { test::WriteFileBytes(t.file_, std::string(1000, 'x')); },
       "Ошибка открытия БД: Error 82 while database opening"},
      {"no description",
       [](CompressTest& t) { ASSERT_TRUE(d_Database::CreateDatabaseFile(t.file_, 9, 1, kWord)); },
       "Отсутствует встроенное описание проекта"},
      {"attribute type without width",
       [](CompressTest& t) {
         ASSERT_TRUE(d_Database::CreateDatabaseFile(t.file_, 9, 1, kWord));
         ASSERT_TRUE(t.db_.OpenFile(t.file_, kWord));
         WriteSchema(t.db_, 6);
         t.Close();
       },
       "Неправильное описание проекта", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.name);
    c.make(*this);
    const bool exists = FileExists(file_);
    const std::string before = exists ? ReadFileBytes(file_) : "";
    TqdbCompressor comp(file_, kWord);
    EXPECT_FALSE(Compress(comp));
    EXPECT_EQ(comp.ErrorText().rfind(Cp(c.message), 0), 0u) << comp.ErrorText();
    // No copy, no backup: at most what the case made.
    for (const std::string& entry : test::FolderEntries(folder_))
      EXPECT_TRUE(entry == "tv.qdb" || entry == "tv.qdb/" || entry == "tv.qdb.und") << entry;
    if (exists) {
      EXPECT_EQ(ReadFileBytes(file_), before);
    }
    bool shown = std::find(hook_.messages.begin(), hook_.messages.end(), Cp("Недопустимый тип поля")) !=
                 hook_.messages.end();
    EXPECT_EQ(shown, c.invalid_type_shown);
  }
}

// Damage in the source ends the run with a message and leaves the file as it
// was; nothing is half-written.
TEST_F(CompressTest, DamagedSourceFailsCleanly) {
  struct Case {
    const char* name;
    const char* reason;  // part of the error text
    std::function<void(CompressTest&)> damage;
  };
  // Payload bytes of a short element's first cell start at offset 9.
  auto patch = [](CompressTest& t, Oid oid, size_t payload_offset, uint32_t value) {
    test::PatchFile(t.file_, test::CellOffset(oid) + kShortPayloadOff + payload_offset, test::U32Bytes(value));
  };
  auto first_node = [](CompressTest& t, Oid list) {
    TSysQDBase db;
    EXPECT_TRUE(db.OpenFile(t.file_, kWord));
    std::string h = Payload(db, list);
    return Oid(GetU32(reinterpret_cast<const uint8_t*>(h.data())));
  };
  const std::vector<Case> cases = {
      {"list count beyond the file", "bad header", [&](CompressTest& t) { patch(t, t.alarms_, 12, 0x7FFFFFF0); }},
      {"chain into a string", "broken chain",
       [&](CompressTest& t) { patch(t, first_node(t, t.alarms_), 8, t.loose_); }},
      {"chain running in a circle", "node twice",
       [&](CompressTest& t) {
         Oid node = first_node(t, t.alarms_);
         patch(t, node, 8, node);
       }},
      {"chain longer than its count", "past its count", [&](CompressTest& t) { patch(t, t.alarms_, 12, 1); }},
      {"unknown class number", "unknown class 200",
       [&](CompressTest& t) {
         test::PatchFile(t.file_, test::CellOffset(t.pers_[0]) + kOffClass, std::string(1, char(200)));
       }},
      {"stored expression", "Stored expressions",
       [](CompressTest& t) {
         TSysQDBase db;
         ASSERT_TRUE(db.OpenFile(t.file_, kWord));
         const char node[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         ASSERT_TRUE(db.AddRoot("Expr", db.CreateElement(node, sizeof node, 1, kTypeExpression)));
         db.CloseFile(true);
       }},
      {"expression type definition", "Expression type definitions",
       [](CompressTest& t) {
         TSysQDBase db;
         ASSERT_TRUE(db.OpenFile(t.file_, kWord));
         d_AMemo types(&db);
         types.set_data("type definitions");
         types.set_kind(6);
         types.CreatePersistent();
         ASSERT_TRUE(db.AddRoot("Types", types.oid()));
         db.CloseFile(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.name);
    Build();
    Close();
    c.damage(*this);
    const std::string before = ReadFileBytes(file_);
    EXPECT_FALSE(Compress());
    EXPECT_NE(error_, "");
    EXPECT_NE(error_.find(c.reason), std::string::npos) << error_;
    ExpectUntouched(before);
  }
}

// External references anywhere in the graph end up listed under "__EXOL";
// their reference text, flags and remote OID are kept as they are.
TEST_F(CompressTest, ExternalReferencesAreListedUnderExol) {
  Build();
  auto ext = [&](const std::string& text, Oid remote) {
    TqdbExtObj e(&db_);
    e.set_reference_text(text);
    e.set_remote_oid(remote);
    e.set_flags(5);
    e.CreatePersistent();
    return e.oid();
  };
  Oid listed = ext("other:select a", MakeOid(1, 77));
  Oid elsewhere = ext("other:select b", MakeOid(2, 9));
  ASSERT_TRUE(db_.AddRoot("__EXOL", NewListOf(db_, {listed})));
  ASSERT_TRUE(db_.AddRoot("Links", NewListOf(db_, {elsewhere, listed})));
  Close();
  ASSERT_TRUE(Compress()) << error_;

  TSysQDBase db;
  ASSERT_TRUE(db.OpenFile(file_, kWord));
  std::vector<Oid> exol = ListElementOids(db, db.LookupRoot("__EXOL"));
  std::vector<Oid> links = ListElementOids(db, db.LookupRoot("Links"));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(exol, (std::vector<Oid>{links[1], links[0]}));
  TqdbExtObj e(&db);
  e.SetOid(links[0]);
  e.Load();
  EXPECT_EQ(e.reference_text(), "other:select b");
  EXPECT_EQ(e.remote_oid(), MakeOid(2, 9));
  EXPECT_EQ(e.flags(), 5);
}

}  // namespace
}  // namespace zlt
