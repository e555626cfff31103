/*
 * Opens the guide's database on top of d_Database, checks its schema signature and binds the five
 * root objects by name. OpenFile runs the engine's open, then the signature check, then BindRoots;
 * if either later step fails, the file is closed without writing before the exception leaves.
 * RootObjects gives the roots in one fixed order (lGroup, lChanel, lSysInfo, lUpdates, lAlarm),
 * which the banks, ReloadRoots and RestoreRoots all share. TypeRootLists reapplies the lists'
 * element classes after every bind, reload or restore.
 */
#include "tvdata/tv_base.h"

#include <string>

#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "tvdata/tv_settings.h"

namespace zlt {

// Each root is built against this database when the instance is made, and lives until the
// destructor, so the references handed out by lGroup() and the others stay valid.
TTVBase::TTVBase()
    : groups_(std::make_unique<d_List>(this)),
      channels_(std::make_unique<d_List>(this)),
      updates_(std::make_unique<d_List>(this)),
      alarms_(std::make_unique<d_List>(this)),
      sys_info_(std::make_unique<tSysInfo>(this)) {}

// The root objects go before the engine closes the file.
TTVBase::~TTVBase() {
  // These resets run in the destructor's body, before d_Database's own destructor, starting with
  // the account record and then the four lists.
  sys_info_.reset();
  groups_.reset();
  channels_.reset();
  updates_.reset();
  alarms_.reset();
}

std::array<d_Object*, TTVBase::kRootCount> TTVBase::RootObjects() {
  return {groups_.get(), channels_.get(), sys_info_.get(), updates_.get(), alarms_.get()};
}

bool TTVBase::OpenFile(const std::string& path, const std::string& access_word) {
  if (!d_Database::OpenFile(path, access_word)) return false;
  try {
    // The check runs only when signature_check() asks for it; a mismatch raises engine error 81,
    // and the handler closes without saving and rethrows that same exception.
    if (signature_check() && !CheckSignature(std::string(kTvSchemaSignature))) RaiseEngineError(81);
  } catch (...) {
    CloseFile(false);
    throw;
  }
  try {
    BindRoots();
  } catch (...) {
    CloseFile(false);
    // Whatever binding throws is replaced by TvStartWorkError, after the file has been closed
    // without writing.
    throw TvStartWorkError();
  }
  return true;
}

void TTVBase::BindRoots() {
  auto bind_list = [this](d_List& list, const char* name) {
    // Binding loads the list (its nodes cached).
    if (ElementType(LookupRoot(name)) != qdbfmt::kTypeList || !list.BindByRootName(name)) throw TvStartWorkError();
  };
  bind_list(*groups_, kRootGroups);
  bind_list(*channels_, kRootChannels);
  if (!sys_info_->BindByRootName(kRootSysInfo)) throw TvStartWorkError();
  bind_list(*updates_, kRootUpdates);
  bind_list(*alarms_, kRootAlarms);
  // Typing comes after all five binds, in memory only.
  TypeRootLists();
}

std::unique_ptr<d_Object> TTVBase::NewObjectForClass(int cls) { return NewTvObject(this, cls); }

void TTVBase::ReloadRoots() {
  // Roots whose OID is null are skipped rather than loaded.
  for (d_Object* root : RootObjects())
    if (root->oid() != kNullOid) root->Load();
  TypeRootLists();
}

void TTVBase::TypeRootLists() {
  groups_->d_Collection::SetElementTyping(qdbfmt::kTypeObject, kClassGroup);
  channels_->d_Collection::SetElementTyping(qdbfmt::kTypeObject, kClassChanel);
  updates_->d_Collection::SetElementTyping(qdbfmt::kTypeObject, kClassUpdates);
  alarms_->d_Collection::SetElementTyping(qdbfmt::kTypeObject, kClassAlarm);
}

void TTVBase::RememberRoots(int bank) {
  // Banks outside 1..8 are ignored: at level 9 nothing is saved, and aborting it restores nothing.
  if (bank < 1 || bank > kBanks) return;
  auto roots = RootObjects();
  // Bank n is kept at index n-1, with one OID per root in RootObjects order.
  for (int i = 0; i < kRootCount; ++i) banks_[size_t(bank - 1)][size_t(i)] = roots[size_t(i)]->oid();
}

void TTVBase::RestoreRoots(int bank) {
  if (bank < 1 || bank > kBanks) return;
  auto roots = RootObjects();
  for (int i = 0; i < kRootCount; ++i) {
    Oid oid = banks_[size_t(bank - 1)][size_t(i)];
    // Every root takes its saved OID, null included, but only non-null ones are reloaded; a bank
    // never filled is all null, from banks_{}.
    roots[size_t(i)]->SetOid(oid);
    if (oid != kNullOid) roots[size_t(i)]->Load();
  }
  TypeRootLists();
}

const std::array<Oid, TTVBase::kRootCount>& TTVBase::Bank(int bank) const {
  // An out-of-range bank reads as all null OIDs instead of indexing past banks_.
  static const std::array<Oid, kRootCount> kNone{};
  if (bank < 1 || bank > kBanks) return kNone;
  return banks_[size_t(bank - 1)];
}

void TTVBase::DeleteAppObject(Oid oid) {
  // The stored class picks the instance; for a class number the factory does not know, it gives
  // null and nothing is deleted.
  std::unique_ptr<user_d_Object> obj = NewTvObject(this, ElementClass(oid));
  if (!obj) return;
  obj->SetOid(oid);
  obj->Load();
  // The object is loaded first so that its members are known when it is deleted with them.
  obj->DeletePersistent();
}

}  // namespace zlt
