#pragma once
// Walking the elements of a collection during a query, and turning an
// element into an instance a result may keep.
//
// A walk over stored elements reads each one into a reusable element
// object chosen once from what the collection holds: a generic object
// (s_user_d_Object) bound to the elements' class for application objects,
// so that an element costs one record read and nothing is allocated per
// element; a value or list object for the other element types. A walk
// over a transient collection hands out its elements themselves.

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "engine/oid.h"
#include "query/oql_elem_desc.h"

namespace zlt {

class d_Database;
class d_Object;
class v_d_Collection;

// A new transient object for a stored element type, the value classes the
// database's factory leaves out included (24 d_Integer, 25 d_Double, 26
// d_Boolean, 30 d_Int64); null for a type without a class here.
std::unique_ptr<d_Object> NewElementObject(d_Database& db, int type);

// The loaded instance of the stored object at `oid`: made by the database's
// factory, else (an application class the factory does not make) a
// v_user_d_Object copy read through the schema, else a value object. Null
// for the null OID and for elements none of these can make.
std::shared_ptr<d_Object> LoadedInstance(d_Database& db, Oid oid);

// An instance a result may keep for `element`, which a cursor handed out
// through its reusable object: the loaded application instance (unpacked
// from the record already read when the element's class is the generic
// object's), else a v_user_d_Object copy; a copy for value objects; the
// loaded instance for anything else.
std::shared_ptr<d_Object> DetachedInstance(d_Database& db, d_Object& element);

class TElemCursor {
 public:
  explicit TElemCursor(d_Database& db);
  ~TElemCursor();
  TElemCursor(const TElemCursor&) = delete;
  TElemCursor& operator=(const TElemCursor&) = delete;

  // Walks these OIDs; `desc` says what they are (type 0: asked per element).
  void OpenOids(std::shared_ptr<const std::vector<Oid>> oids, const TElemDesc& desc);
  // Walks the elements of a transient collection as they are.
  void OpenShared(std::shared_ptr<const v_d_Collection> collection);
  // Nothing to walk.
  void Close();

  // Moves to the next element and reads it; false at the end (the current
  // element then stays the last one read). Raises what reading raises.
  bool Next();
  // The element read last; null before the first.
  d_Object* Current() const { return current_; }
  // Whether Current() is one of the cursor's reusable objects (and so must
  // be detached before a result keeps it).
  bool CurrentIsReusable() const { return reusable_; }
  // The current element as a shared_ptr when the cursor does not reuse it
  // (an element of a transient collection, or one made for itself); null
  // for a reusable object.
  std::shared_ptr<d_Object> CurrentShared() const;

 private:
  d_Object* ReadOid(Oid oid);
  d_Object* Reusable(int type, int cls);

  d_Database& db_;
  std::shared_ptr<const std::vector<Oid>> oids_;
  std::shared_ptr<const v_d_Collection> shared_;
  size_t next_ = 0;
  TElemDesc desc_;
  d_Object* current_ = nullptr;
  bool reusable_ = false;
  // Reusable objects by (element type, class); made on first use.
  std::map<std::pair<int, int>, std::unique_ptr<d_Object>> objects_;
  std::pair<int, int> last_key_{0, 0};  // the last one asked for, to skip the look-up
  d_Object* last_ = nullptr;
  std::shared_ptr<d_Object> owned_;  // an element no reusable object can hold
};

}  // namespace zlt
