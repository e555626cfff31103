#pragma once
// TTVBase: the guide's database ("tvbase.zlt"). Opening checks the schema
// signature the file carries against the guide's own (error 81 when they
// differ) and binds the five roots:
//
//   "lGroup"    d_List of tGroup      all groups in the user's order
//   "lChanel"   d_List of tChanel     all channels, new ones appended
//   "lSysInfo"  the tSysInfo record   the account
//   "lUpdates"  d_List of tUpdates    all weeks, by Weeks ascending
//   "lAlarm"    d_List of tAlarm      all reminders
//
// The root objects live as long as the instance. Transaction level n saves
// the five roots' OIDs in bank n when it begins; aborting it gives each root
// its saved OID back and reloads it, so an aborted transaction returns the
// roots to where they were. The factory makes the seven TV classes from
// their class numbers and ignores any other number.
//
// Errors: a foreign signature raises qdb_Error "Error number: 81"; a root
// that cannot be bound or loaded raises TvStartWorkError "StartWork error".
// In both cases the file is closed again (nothing written) before raising.
//
// Thread-safety: as d_Database; the root objects are shared by the threads
// and must be used under the caller's own coordination (the import thread
// and the interface take turns through the kernel's lock and transactions).

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/d_database.h"
#include "engine/d_list.h"
#include "tvdata/tv_classes.h"

namespace zlt {

class TvStartWorkError : public std::runtime_error {
 public:
  TvStartWorkError() : std::runtime_error("StartWork error") {}
};

// Root names.
inline constexpr char kRootGroups[] = "lGroup";
inline constexpr char kRootChannels[] = "lChanel";
inline constexpr char kRootSysInfo[] = "lSysInfo";
inline constexpr char kRootUpdates[] = "lUpdates";
inline constexpr char kRootAlarms[] = "lAlarm";

class TTVBase : public d_Database {
 public:
  static constexpr int kBanks = 8;
  static constexpr int kRootCount = 5;

  TTVBase();
  ~TTVBase() override;

  // The engine's open (false unchanged when it fails), then the signature
  // check and the root binding (see above).
  bool OpenFile(const std::string& path, const std::string& access_word) override;

  std::unique_ptr<d_Object> NewObjectForClass(int cls) override;
  // Reloads the four lists and the account record.
  void ReloadRoots();

  d_List& lGroup() { return *groups_; }
  d_List& lChanel() { return *channels_; }
  d_List& lUpdates() { return *updates_; }
  d_List& lAlarm() { return *alarms_; }
  tSysInfo& SysInfo() { return *sys_info_; }

  // Bank n (1..8): the saved OIDs in root order lGroup, lChanel, lSysInfo,
  // lUpdates, lAlarm.
  void RememberRoots(int bank);
  void RestoreRoots(int bank);
  const std::array<Oid, kRootCount>& Bank(int bank) const;

 protected:
  void OnLevelBegun(int level) override { RememberRoots(level); }
  void OnLevelAborted(int level) override { RestoreRoots(level); }
  // Instance of the stored class, loaded, deleted with its members.
  void DeleteAppObject(Oid oid) override;

 private:
  void BindRoots();
  // The root lists' element classes, in memory only: opening writes
  // nothing, so read-only files open too.
  void TypeRootLists();
  std::array<d_Object*, kRootCount> RootObjects();

  std::unique_ptr<d_List> groups_, channels_, updates_, alarms_;
  std::unique_ptr<tSysInfo> sys_info_;
  std::array<std::array<Oid, kRootCount>, kBanks> banks_{};
};

}  // namespace zlt
