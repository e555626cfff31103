#pragma once
// The guide's seven persistent classes. Each is one element of type 9 whose
// class number and fixed record (little-endian, packed, attributes in
// attribute-number order) are:
//
//   1 tChanel      32  name(str) zone(i32) info(d_String) logo(d_AMemo)
//                      site(str) List(list of tPer, inverse tPer.chanel)
//                      lWeeks(list of tUpdates, inverse tUpdates.lUpdated)
//                      userName(str)
//   2 tUserChanel  16  name(str) chanel(ref tChanel) zone(i32) note(str)
//   3 tGroup        8  name(str) lUserChanel(list of tUserChanel)
//   4 tPer         31  dBegin(8) dEnd(8) desc(str) picture(d_AMemo) flag(1)
//                      alarm(1) chanel(ref, inverse tChanel.List) genre(1)
//   5 tSysInfo    206  login(short 100) password(short 100) favourites(d_SMemo)
//   6 tUpdates     20  Weeks(8) lUpdated(list of tChanel, inverse
//                      tChanel.lWeeks) lMemo(list of d_AMemo) memoTexts(d_SMemo)
//   7 tAlarm        8  owner(ref tChanel or tUserChanel) per(ref tPer)
//
// "str" is a text kept in memory and stored as a d_String element whose OID
// sits in the record (null while never stored); members and references
// hold their element's OID. Programme times are stored in GMT+03:00 (zone 6);
// a zone is a signed count of half hours from GMT. login and password are
// enciphered in the record with the printable cipher keyed with the access
// word, plain in memory. The layout follows from the declarations in the
// constructors (engine/user_object.h), which must stay in this order.
//
// Not thread-safe: each thread works on its own instances.

#include <cstdint>
#include <memory>
#include <string>

#include "base/datetime.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/user_object.h"

namespace zlt {

// Class numbers.
enum TvClass : int {
  kClassChanel = 1,
  kClassUserChanel = 2,
  kClassGroup = 3,
  kClassPer = 4,
  kClassSysInfo = 5,
  kClassUpdates = 6,
  kClassAlarm = 7,
};

// Record sizes by class number (index 0 unused).
inline constexpr int kTvRecordSize[8] = {0, 32, 16, 8, 31, 206, 20, 8};

class tChanel : public user_d_Object {
 public:
  // Attribute numbers.
  enum : int { aName = 1, aZone, aInfo, aLogo, aSite, aList, aLWeeks, aUserName };
  explicit tChanel(d_Database* db);
  int ClassNumber() const override { return kClassChanel; }

  // The name the guide shows: userName when set, else name.
  const std::string& ShownName() const { return userName.empty() ? name : userName; }

  std::string name;
  int32_t zone = 0;
  d_String* info;
  d_AMemo* logo;
  std::string site;
  d_List* List;    // tPer, sorted by dBegin after each import
  d_List* lWeeks;  // tUpdates
  std::string userName;
};

class tUserChanel : public user_d_Object {
 public:
  enum : int { aName = 1, aChanel, aZone, aNote };
  explicit tUserChanel(d_Database* db);
  int ClassNumber() const override { return kClassUserChanel; }

  std::string name;
  d_Ref* chanel;  // plain reference to a tChanel
  int32_t zone = 0;
  std::string note;
};

class tGroup : public user_d_Object {
 public:
  enum : int { aName = 1, aLUserChanel };
  explicit tGroup(d_Database* db);
  int ClassNumber() const override { return kClassGroup; }

  std::string name;
  d_List* lUserChanel;  // tUserChanel, in display order
};

// Programme genre codes 0..14; filter position 15 selects favourites.
inline constexpr int kGenreCount = 15;
inline constexpr int kFavouritesFilter = 15;
// The genre's caption (CP1251); empty for a code outside 0..14.
std::string GenreName(int genre);

class tPer : public user_d_Object {
 public:
  enum : int { aDBegin = 1, aDEnd, aDesc, aPicture, aFlag, aAlarm, aChanel, aGenre };
  // Byte offsets in the stored record, for readers of the record itself.
  static constexpr size_t kBeginAt = 0, kEndAt = 8, kDescAt = 16, kPictureAt = 20, kFlagAt = 24, kAlarmAt = 25,
                          kChanelAt = 26, kGenreAt = 30;
  explicit tPer(d_Database* db);
  int ClassNumber() const override { return kClassPer; }

  TDateTime dBegin = 0;  // GMT+03:00
  TDateTime dEnd = 0;    // GMT+03:00
  std::string desc;
  d_AMemo* picture;
  bool flag = false;   // stored favourite mark
  bool alarm = false;  // at least one reminder exists
  d_Ref* chanel;       // the owning tChanel (inverse of tChanel.List)
  uint8_t genre = 0;
};

class tSysInfo : public user_d_Object {
 public:
  enum : int { aLogin = 1, aPassword, aFavourites };
  static constexpr int kMaxLoginLength = 100;
  explicit tSysInfo(d_Database* db);
  int ClassNumber() const override { return kClassSysInfo; }

  std::string login;
  std::string password;
  // One pattern per line: [0] '-' exact match, else substring; [1] '-' sets
  // reminders on import; [2..] the pattern in upper case.
  d_SMemo* favourites;
};

class tUpdates : public user_d_Object {
 public:
  enum : int { aWeeks = 1, aLUpdated, aLMemo, aMemoTexts };
  explicit tUpdates(d_Database* db);
  int ClassNumber() const override { return kClassUpdates; }

  TDateTime Weeks = 0;  // the week's Monday, time 0
  d_List* lUpdated;     // tChanel (inverse of tChanel.lWeeks)
  d_List* lMemo;        // d_AMemo blocks
  d_SMemo* memoTexts;   // line 0 a single space, line k the link of block k
};

class tAlarm : public user_d_Object {
 public:
  enum : int { aOwner = 1, aPer };
  explicit tAlarm(d_Database* db);
  int ClassNumber() const override { return kClassAlarm; }

  d_Ref* owner;  // the tChanel or tUserChanel whose zone shows the time
  d_Ref* per;    // the tPer
};

// A new transient instance of a TV class; null for a number outside 1..7.
std::unique_ptr<user_d_Object> NewTvObject(d_Database* db, int cls);

// The stored object at `oid` as an instance of T, loaded (raises what Load
// raises: the element missing or of another class).
template <typename T>
std::unique_ptr<T> LoadTvObject(d_Database& db, Oid oid) {
  auto obj = std::make_unique<T>(&db);
  obj->SetOid(oid);
  obj->Load();
  return obj;
}

}  // namespace zlt
