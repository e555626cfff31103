/*
 * Builds each TV class's stored record by declaring its attributes in the constructor; the order
 * of the Add calls fixes attribute numbers and byte offsets, as the trailing comments show, so
 * reordering them changes the file layout. Lists declared with a class and an attribute are paired
 * with the reference or list on the other side: tChanel.List with tPer.chanel, and tChanel.lWeeks
 * with tUpdates.lUpdated. NewTvObject maps class numbers 1..7 to fresh instances, and GenreName
 * returns a genre's caption in CP1251.
 */
#include "tvdata/tv_classes.h"

#include "base/cp1251.h"
#include "engine/file_format.h"

namespace zlt {

tChanel::tChanel(d_Database* db) : user_d_Object(db) {
  // Each "str" member takes four bytes, the OID of its d_String element, while the text itself is
  // kept in the field.
  AddString(name);                                               // 1  [0..3]
  AddInt32(zone);                                                // 2  [4..7]
  info = &AddMember<d_String>();                                 // 3  [8..11]
  logo = &AddMember<d_AMemo>();                                  // 4  [12..15]
  AddString(site);                                               // 5  [16..19]
  // Paired with tPer::aChanel, so this list and each programme's chanel reference mirror each
  // other.
  List = &AddList(kClassPer, kClassPer, tPer::aChanel);          // 6  [20..23]
  // Paired with tUpdates::aLUpdated, the week-side list of channels.
  lWeeks = &AddList(kClassUpdates, kClassUpdates, tUpdates::aLUpdated);  // 7  [24..27]
  AddString(userName);                                           // 8  [28..31]
}

tUserChanel::tUserChanel(d_Database* db) : user_d_Object(db) {
  AddString(name);     // 1  [0..3]
  // A plain reference with no declared class and no inverse, so changing it updates nothing on the
  // channel.
  chanel = &AddRef();  // 2  [4..7]
  AddInt32(zone);      // 3  [8..11]
  AddString(note);     // 4  [12..15]
}

tGroup::tGroup(d_Database* db) : user_d_Object(db) {
  AddString(name);                            // 1  [0..3]
  lUserChanel = &AddList(kClassUserChanel);   // 2  [4..7]
}

tPer::tPer(d_Database* db) : user_d_Object(db) {
  // Each date-time takes eight bytes, so dBegin and dEnd fill bytes 0..15.
  AddDateTime(dBegin);                                  // 1  [0..7]
  AddDateTime(dEnd);                                    // 2  [8..15]
  AddString(desc);                                      // 3  [16..19]
  picture = &AddMember<d_AMemo>();                      // 4  [20..23]
  // Each bool takes one byte, which is why the record comes to 31 bytes.
  AddBool(flag);                                        // 5  [24]
  AddBool(alarm);                                       // 6  [25]
  // Typed as tChanel and paired with tChanel::aList, the inverse of the channel's programme list.
  chanel = &AddRef(kClassChanel, tChanel::aList);       // 7  [26..29]
  AddByte(genre);                                       // 8  [30]
}

tSysInfo::tSysInfo(d_Database* db) : user_d_Object(db) {
  // Each short string takes 101 bytes for at most kMaxLoginLength (100) characters.
  AddShortString(login, kMaxLoginLength);     // 1  [0..100]
  AddShortString(password, kMaxLoginLength);  // 2  [101..201]
  favourites = &AddMember<d_SMemo>();         // 3  [202..205]
}

tUpdates::tUpdates(d_Database* db) : user_d_Object(db) {
  AddDateTime(Weeks);                                               // 1  [0..7]
  lUpdated = &AddList(kClassChanel, kClassChanel, tChanel::aLWeeks);  // 2  [8..11]
  lMemo = &AddMember<d_List>();                                     // 3  [12..15]
  // The lMemo elements are typed as AMemo blocks with class 0, and this is set every time an
  // instance is constructed.
  lMemo->SetElementTyping(qdbfmt::kTypeAMemo, 0);
  memoTexts = &AddMember<d_SMemo>();                                // 4  [16..19]
}

tAlarm::tAlarm(d_Database* db) : user_d_Object(db) {
  // Neither reference is typed, so owner can name either a tChanel or a tUserChanel.
  owner = &AddRef();  // 1  [0..3]
  per = &AddRef();    // 2  [4..7]
}

std::string GenreName(int genre) {
  static const char* const kNames[kGenreCount] = {
      "Новости",
      "Художественные фильмы",
      "Сериалы",
      "Мультфильмы",
      "Спорт",
      "Ток-шоу",
      "Телевизионные расследования",
      "Научно-популярные передачи",
      "Музыка",
      "Игровые передачи",
      "Юмор",
      "Детские передачи",
      "Природа и животный мир",
      "Культурная жизнь",
      "Другие",
  };
  // Codes outside 0..14 return empty, including 15, the favourites filter position.
  if (genre < 0 || genre >= kGenreCount) return {};
  // The captions are written in UTF-8 here and converted to CP1251 on each call.
  return Utf8ToCp1251(kNames[genre]);
}

std::unique_ptr<user_d_Object> NewTvObject(d_Database* db, int cls) {
  switch (cls) {
    case kClassChanel: return std::make_unique<tChanel>(db);
    case kClassUserChanel: return std::make_unique<tUserChanel>(db);
    case kClassGroup: return std::make_unique<tGroup>(db);
    case kClassPer: return std::make_unique<tPer>(db);
    case kClassSysInfo: return std::make_unique<tSysInfo>(db);
    case kClassUpdates: return std::make_unique<tUpdates>(db);
    case kClassAlarm: return std::make_unique<tAlarm>(db);
    // Any other number gives null; DeleteAppObject relies on this to skip foreign classes.
    default: return nullptr;
  }
}

}  // namespace zlt
