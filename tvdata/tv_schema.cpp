/*
 * Builds the TV guide's schema and creates a new, empty database file from it. WriteTvSchema
 * registers seven classes with a SchemaBuilder, then their attributes, then five root variables,
 * and writes them into an open database under the name "TVBase". CreateEmptyTvDatabase creates and
 * opens the file and calls WriteTvSchema. It then stores the signature and creates one persistent
 * object for each root variable, adding them under the same names and in the same order as they
 * were declared. An exception anywhere in that sequence closes the file with false, instead of the
 * true used on success, and is rethrown.
 */
#include "tvdata/tv_schema.h"

#include <stdexcept>

#include "engine/attr_type.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_settings.h"

namespace zlt {

namespace {

using Attr = SchemaBuilder::Attr;
using Var = SchemaBuilder::Var;
using qdbfmt::kTypeAMemo;
using qdbfmt::kTypeObject;

}  // namespace

void WriteTvSchema(d_Database& db) {
  SchemaBuilder b;
  const int chanel = b.AddClass("tChanel");
  const int user_chanel = b.AddClass("tUserChanel");
  const int group = b.AddClass("tGroup");
  const int per = b.AddClass("tPer");
  const int sys_info = b.AddClass("tSysInfo");
  const int updates = b.AddClass("tUpdates");
  const int alarm = b.AddClass("tAlarm");
  // AddClass numbers classes in call order, and the rest of the code names them by kClass
  // constants. Only the first and last numbers are compared here. The classes in between, such as
  // kClassGroup used below, are not checked, so this order of calls must stay as it is.
  if (chanel != kClassChanel || alarm != kClassAlarm) throw std::logic_error("TV class numbers out of order");

  b.AddAttribute(chanel, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(chanel, Attr{.name = "zone", .code = kAttrInt32});
  b.AddAttribute(chanel, Attr{.name = "info", .code = kAttrString});
  b.AddAttribute(chanel, Attr{.name = "logo", .code = kAttrAMemo});
  b.AddAttribute(chanel, Attr{.name = "site", .code = kAttrLongText});
  // This list and tPer's "chanel" form a two-sided pair. Each side names the other's class as
  // relation_class and the other's attribute as inverse, so the two names must match exactly.
  b.AddAttribute(chanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = per,
                              .relation_class = per, .inverse = "chanel"});
  // This list pairs with tUpdates' "lUpdated" in the same way: "lWeeks" and "lUpdated" name each
  // other as inverse.
  b.AddAttribute(chanel, Attr{.name = "lWeeks", .code = kAttrList, .direct_type = kTypeObject,
                              .target_class = updates, .relation_class = updates, .inverse = "lUpdated"});
  b.AddAttribute(chanel, Attr{.name = "userName", .code = kAttrLongText});

  b.AddAttribute(user_chanel, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(user_chanel,
                 Attr{.name = "chanel", .code = kAttrRef, .direct_type = kTypeObject, .target_class = chanel});
  b.AddAttribute(user_chanel, Attr{.name = "zone", .code = kAttrInt32});
  b.AddAttribute(user_chanel, Attr{.name = "note", .code = kAttrLongText});

  b.AddAttribute(group, Attr{.name = "name", .code = kAttrLongText});
  // This list has no relation_class and no inverse, so it is a one-way list of user channels with
  // no back reference.
  b.AddAttribute(group, Attr{.name = "lUserChanel", .code = kAttrList, .direct_type = kTypeObject,
                             .target_class = user_chanel});

  b.AddAttribute(per, Attr{.name = "dBegin", .code = kAttrDateTime});
  b.AddAttribute(per, Attr{.name = "dEnd", .code = kAttrDateTime});
  b.AddAttribute(per, Attr{.name = "desc", .code = kAttrLongText});
  b.AddAttribute(per, Attr{.name = "picture", .code = kAttrAMemo});
  b.AddAttribute(per, Attr{.name = "flag", .code = kAttrBoolean});
  b.AddAttribute(per, Attr{.name = "alarm", .code = kAttrBoolean});
  // This is the inverse side of tChanel's "List". It is declared with kAttrInverseRef rather than
  // kAttrRef and names "List" back.
  b.AddAttribute(per, Attr{.name = "chanel", .code = kAttrInverseRef, .direct_type = kTypeObject,
                           .target_class = chanel, .relation_class = chanel, .inverse = "List"});
  b.AddAttribute(per, Attr{.name = "genre", .code = kAttrByte});

  // The login and the password are short strings whose length is capped at
  // tSysInfo::kMaxLoginLength.
  b.AddAttribute(sys_info, Attr{.name = "login", .code = kAttrShortString, .length = tSysInfo::kMaxLoginLength});
  b.AddAttribute(sys_info, Attr{.name = "password", .code = kAttrShortString, .length = tSysInfo::kMaxLoginLength});
  b.AddAttribute(sys_info, Attr{.name = "favourites", .code = kAttrMemo});

  b.AddAttribute(updates, Attr{.name = "Weeks", .code = kAttrDateTime});
  b.AddAttribute(updates, Attr{.name = "lUpdated", .code = kAttrList, .direct_type = kTypeObject,
                               .target_class = chanel, .relation_class = chanel, .inverse = "lWeeks"});
  // The elements of this list are typed kTypeAMemo, not objects, so it gives no target class.
  b.AddAttribute(updates, Attr{.name = "lMemo", .code = kAttrList, .direct_type = kTypeAMemo});
  b.AddAttribute(updates, Attr{.name = "memoTexts", .code = kAttrMemo});

  // The owner names two target classes by their class names rather than by one class number. A
  // reminder can therefore refer to either a tChanel or a tUserChanel.
  b.AddAttribute(alarm, Attr{.name = "owner", .code = kAttrRef, .target_names = {"tChanel", "tUserChanel"}});
  b.AddAttribute(alarm, Attr{.name = "per", .code = kAttrRef, .direct_type = kTypeObject, .target_class = per});

  // Declares a root variable whose variable name and root name are the same, typed as a list of
  // objects of class cls.
  auto root_list = [&](const char* name, int cls) {
    b.AddVariable(Var{.name = name, .code = kAttrList, .root_name = name, .direct_type = kTypeObject,
                      .target_class = cls});
  };
  root_list(kRootGroups, group);
  root_list(kRootChannels, chanel);
  // lSysInfo is declared as a struct of tSysInfo rather than a list. CreateEmptyTvDatabase matches
  // this by storing a single tSysInfo object under it.
  b.AddVariable(Var{.name = kRootSysInfo, .code = kAttrStruct, .root_name = kRootSysInfo, .target_class = sys_info});
  root_list(kRootUpdates, updates);
  root_list(kRootAlarms, alarm);
  b.Write(db, "TVBase");
}

void CreateEmptyTvDatabase(const std::string& path) {
  const std::string word(kTvAccessWord);
  if (!d_Database::CreateDatabaseFile(path, 9, 10, word))
    throw std::runtime_error("cannot create the database file " + path);
  d_Database db;
  if (!db.OpenFile(path, word)) throw std::runtime_error("cannot open the new database file " + path);
  try {
    WriteTvSchema(db);
    db.ForgetProject();
    db.StoreSignature(std::string(kTvSchemaSignature));
    // Creates the stored list for a root variable declared in WriteTvSchema. The element class
    // passed here must be the class that variable targets; for example, kRootGroups is given
    // kClassGroup, matching the group variable.
    auto root_list = [&](const char* name, int cls) {
      d_List list(&db);
      list.SetElementTyping(kTypeObject, cls);
      list.CreatePersistent();
      if (!db.AddRoot(name, list.oid())) throw std::runtime_error(std::string("cannot add the root ") + name);
    };
    root_list(kRootGroups, kClassGroup);
    root_list(kRootChannels, kClassChanel);
    tSysInfo info(&db);
    info.CreatePersistent();
    if (!db.AddRoot(kRootSysInfo, info.oid())) throw std::runtime_error("cannot add the root lSysInfo");
    root_list(kRootUpdates, kClassUpdates);
    root_list(kRootAlarms, kClassAlarm);
    // The file is closed with true only after all five roots have been added. Any earlier throw
    // goes to the handler below.
    db.CloseFile(true);
  } catch (...) {
    db.CloseFile(false);
    throw;
  }
}

}  // namespace zlt
