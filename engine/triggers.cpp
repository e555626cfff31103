/*
 * Keeps one process-wide, mutex-guarded list of trigger entries and runs the first matching one
 * before an object operation. RegisterTrigger appends an entry with a fresh id; UnregisterTrigger
 * and ClearTriggers remove entries; HasTrigger tests for a match. RunTrigger copies the matching
 * callback out under the lock and calls it with the database's triggers-running flag set. It then
 * turns the callback's outcome into true, an engine error or a refusal exception.
 */
#include "engine/triggers.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/d_database.h"
#include "engine/d_object.h"
#include "engine/qdb_errors.h"

namespace zlt {

namespace {

struct TriggerEntry {
  int id;
  TriggerKind kind;
  int class_number;
  TriggerCallback callback;
  void* user_data;
};

struct TriggerLists {
  std::mutex mutex;
  std::vector<TriggerEntry> entries;  // all kinds, in registration order
  int next_id = 1;
};

TriggerLists& Lists() {
  // A function-local static is initialised on its first call, thread-safely, so registering from
  // other static initialisers does not depend on initialisation order.
  static TriggerLists lists;
  return lists;
}

constexpr int kErrTriggerFailed = 67;

const char* RefusalText(TriggerKind kind) {
  switch (kind) {
    case TriggerKind::kCreate: return "CreateTrigger";
    case TriggerKind::kWrite: return "WriteTrigger";
    case TriggerKind::kDelete: return "DeleteTrigger";
  }
  return "Trigger";
}

// Clears the database's flag however the callback ends.
class RunningFlag {
 public:
  explicit RunningFlag(d_Database& db) : db_(db) { db_.set_triggers_running(true); }
  ~RunningFlag() { db_.set_triggers_running(false); }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  d_Database& db_;
};

}  // namespace

int RegisterTrigger(TriggerKind kind, int class_number, TriggerCallback callback, void* user_data) {
  if (!callback) throw std::invalid_argument("RegisterTrigger: empty callback");
  TriggerLists& l = Lists();
  std::lock_guard<std::mutex> lock(l.mutex);
  // Ids start at 1 and only grow, so a removed id is never handed out again.
  int id = l.next_id++;
  l.entries.push_back(TriggerEntry{id, kind, class_number, std::move(callback), user_data});
  return id;
}

bool UnregisterTrigger(int id) {
  TriggerLists& l = Lists();
  std::lock_guard<std::mutex> lock(l.mutex);
  auto it = std::find_if(l.entries.begin(), l.entries.end(), [&](const TriggerEntry& e) { return e.id == id; });
  if (it == l.entries.end()) return false;
  l.entries.erase(it);
  return true;
}

bool HasTrigger(TriggerKind kind, int class_number) {
  TriggerLists& l = Lists();
  std::lock_guard<std::mutex> lock(l.mutex);
  return std::any_of(l.entries.begin(), l.entries.end(),
                     [&](const TriggerEntry& e) { return e.kind == kind && e.class_number == class_number; });
}

void ClearTriggers() {
  TriggerLists& l = Lists();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.entries.clear();
}

bool RunTrigger(TriggerKind kind, d_Database& db, const d_Object* stored, d_Object& obj) {
  // The flag is set while a callback runs, so objects stored inside the callback skip their
  // triggers instead of recursing.
  if (db.triggers_running()) return false;
  TriggerCallback callback;
  void* user_data = nullptr;
  {
    TriggerLists& l = Lists();
    std::lock_guard<std::mutex> lock(l.mutex);
    int cls = obj.ClassNumber();
    auto it = std::find_if(l.entries.begin(), l.entries.end(),
                           [&](const TriggerEntry& e) { return e.kind == kind && e.class_number == cls; });
    if (it == l.entries.end()) return false;
    callback = it->callback;  // a copy: the callback may unregister itself
    user_data = it->user_data;
  }
  bool agreed = false;
  bool failed = false;
  {
    RunningFlag running(db);
    try {
      agreed = callback(db, stored, obj, user_data);
    } catch (...) {
      failed = true;
    }
  }
  // RunningFlag's scope has ended here, so the flag is already cleared when the error is raised.
  if (failed) db.RaiseEngineError(kErrTriggerFailed);
  // A callback that returns false, for example a write trigger's, raises qdbTriggerException with
  // the text WriteTrigger and code 0.
  if (!agreed) throw qdbTriggerException(RefusalText(kind), 0);
  return true;
}

}  // namespace zlt
