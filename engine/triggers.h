#pragma once
// Triggers: process-wide callbacks run before an application object is
// created, stored or deleted. Three lists (create, write, delete) hold
// entries of (class number, callback, user data) in registration order;
// for an object only the first entry of its kind whose class number equals
// the object's own (ClassNumber, slot 18; no inheritance) runs.
//
// Outcome of a run: the callback returns true to let the operation go on;
// false raises qdbTriggerException "CreateTrigger" / "WriteTrigger" /
// "DeleteTrigger"; any exception thrown by the callback becomes engine error
// 67 (qdb_Error "Error number: 67" through d_Database::RaiseEngineError).
// While a callback runs, the database's triggers-running flag is set and no
// trigger runs for that database, so a callback may store objects freely.
//
// Thread-safety: registration and lookup are guarded by one mutex; the
// callback runs outside it (it may register or unregister).

#include <functional>

namespace zlt {

class d_Database;
class d_Object;

enum class TriggerKind { kCreate, kWrite, kDelete };

// `stored` is the object as stored (null for create, and when the caller
// has no stored copy); `obj` is the object in hand.
using TriggerCallback =
    std::function<bool(d_Database& db, const d_Object* stored, d_Object& obj, void* user_data)>;

// Adds an entry at the end of the kind's list; the id unregisters it. An
// empty callback raises std::invalid_argument.
int RegisterTrigger(TriggerKind kind, int class_number, TriggerCallback callback, void* user_data = nullptr);
// False when no entry has the id.
bool UnregisterTrigger(int id);
// Whether any trigger of this kind is registered for the class.
bool HasTrigger(TriggerKind kind, int class_number);
// Empties all three lists.
void ClearTriggers();

// Run before the operation; true when a callback ran and agreed, false when
// none ran (no entry for the class, or a trigger is already running).
bool RunTrigger(TriggerKind kind, d_Database& db, const d_Object* stored, d_Object& obj);
inline bool RunCreateTrigger(d_Database& db, d_Object& obj) { return RunTrigger(TriggerKind::kCreate, db, nullptr, obj); }
inline bool RunWriteTrigger(d_Database& db, const d_Object* stored, d_Object& obj) {
  return RunTrigger(TriggerKind::kWrite, db, stored, obj);
}
inline bool RunDeleteTrigger(d_Database& db, const d_Object* stored, d_Object& obj) {
  return RunTrigger(TriggerKind::kDelete, db, stored, obj);
}

}  // namespace zlt
