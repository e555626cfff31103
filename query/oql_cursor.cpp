/*
 * Makes the objects a query reads stored elements into, and walks collections with TElemCursor. In
 * a walk over OIDs, ReadOid points a reusable object, chosen by (type, class), at each OID and
 * loads it; when no reusable object fits, it falls back to the database's factory and keeps the
 * result in owned_. A walk over a transient collection hands out the collection's own elements.
 * The next Next() overwrites a reusable object, so a result that keeps an element must pass it
 * through DetachedInstance first.
 */
#include "query/oql_cursor.h"

#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/user_object.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;

std::unique_ptr<d_Object> NewElementObject(d_Database& db, int type) {
  switch (type) {
    case kTypeInteger: return std::make_unique<d_Integer>(&db);
    case kTypeDouble: return std::make_unique<d_Double>(&db);
    case kTypeBoolean: return std::make_unique<d_Boolean>(&db);
    case kTypeInt64: return std::make_unique<d_Int64>(&db);
    case kTypeObject: return nullptr;  // needs a class: see TElemCursor and LoadedInstance
    default: return db.NewObjectForType(type);
  }
}

// The factory is tried first. An application class it cannot make is read into a local generic
// object and copied out. Any other type is loaded into a value object.
std::shared_ptr<d_Object> LoadedInstance(d_Database& db, Oid oid) {
  if (oid == kNullOid) return nullptr;
  if (std::shared_ptr<d_Object> made = db.MakeObject(oid)) return made;
  const int type = db.ElementType(oid);
  if (type == kTypeObject) {
    s_user_d_Object generic(&db);
    generic.SetOid(oid);
    generic.Load();
    return v_user_d_Object::CopyOf(generic);
  }
  std::shared_ptr<d_Object> value = NewElementObject(db, type);
  if (!value) return nullptr;
  value->SetOid(oid);
  value->Load();
  return value;
}

// A generic object whose class equals the stored element's class already holds the record, so it
// is unpacked without a second read. One bound to another class, or to none, is loaded again by
// OID. Value objects are copied together with their OID.
std::shared_ptr<d_Object> DetachedInstance(d_Database& db, d_Object& element) {
  const Oid oid = element.oid();
  if (auto* generic = dynamic_cast<s_user_d_Object*>(&element)) {
    // The record is in memory already; unpack it unless the element is of
    // a class derived from the one the generic object was bound to.
    if (generic->ElementType() == kTypeObject && generic->ClassNumber() != 0 &&
        db.ElementClass(oid) == generic->ClassNumber()) {
      if (std::shared_ptr<d_Object> app = generic->AsApplicationObject()) return app;
      return v_user_d_Object::CopyOf(*generic);
    }
    return LoadedInstance(db, oid);
  }
  if (dynamic_cast<d_Value*>(&element)) {
    std::shared_ptr<d_Object> copy = element.NewInstance();
    element.AssignTo(*copy);
    copy->SetOid(oid);
    return copy;
  }
  return LoadedInstance(db, oid);
}

// ---------------------------------------------------------------- TElemCursor

TElemCursor::TElemCursor(d_Database& db) : db_(db) {}
TElemCursor::~TElemCursor() = default;

// Close comes first because Next tries shared_ before oids_: a transient collection left open
// would hide these OIDs.
void TElemCursor::OpenOids(std::shared_ptr<const std::vector<Oid>> oids, const TElemDesc& desc) {
  Close();
  oids_ = std::move(oids);
  desc_ = desc;
}

void TElemCursor::OpenShared(std::shared_ptr<const v_d_Collection> collection) {
  Close();
  shared_ = std::move(collection);
}

void TElemCursor::Close() {
  oids_.reset();
  shared_.reset();
  next_ = 0;
  current_ = nullptr;
  reusable_ = false;
}

// next_ already points past the current element, hence next_ - 1. In an OID walk, a current
// element that is not reusable is the one held in owned_.
std::shared_ptr<d_Object> TElemCursor::CurrentShared() const {
  if (!current_ || reusable_) return nullptr;
  if (shared_ && next_ > 0 && next_ <= shared_->elements().size()) return shared_->elements()[next_ - 1];
  return owned_;
}

bool TElemCursor::Next() {
  if (shared_) {
    if (next_ >= shared_->elements().size()) return false;
    current_ = shared_->elements()[next_++].get();
    reusable_ = false;
    return true;
  }
  if (!oids_) return false;
  while (next_ < oids_->size()) {
    const Oid oid = (*oids_)[next_++];
    if (d_Object* obj = ReadOid(oid)) {
      current_ = obj;
      return true;
    }
    // An element nothing can make (a dangling OID) is passed over.
  }
  return false;
}

d_Object* TElemCursor::ReadOid(Oid oid) {
  int type = desc_.type;
  int cls = desc_.cls;
  // This covers an unknown type, or type 9 with no described class. The stored type is asked for
  // per element, and class -1 leaves the generic object unbound.
  if (type == 0 || (type == kTypeObject && cls == 0)) {
    type = db_.ElementType(oid);
    cls = -1;  // application objects of any class: an unbound generic object
  }
  if (d_Object* obj = Reusable(type, cls)) {
    obj->SetOid(oid);
    obj->Load();
    reusable_ = true;
    return obj;
  }
  owned_ = db_.MakeObject(oid);
  reusable_ = false;
  return owned_.get();
}

d_Object* TElemCursor::Reusable(int type, int cls) {
  const std::pair<int, int> key{type, cls};
  if (last_ && last_key_ == key) return last_;
  auto [it, made] = objects_.try_emplace(key);
  if (made) {
    // A type nothing here holds stays null, so it is not tried again.
    if (type == kTypeObject) {
      auto generic = std::make_unique<s_user_d_Object>(&db_);
      // Class -1 and class 0 both leave the generic object unbound.
      if (cls > 0) {
        try {
          generic->BindToClass(kTypeObject, cls);
        } catch (const TqdbException&) {
          generic = std::make_unique<s_user_d_Object>(&db_);  // a class the schema lacks: unbound
        }
      }
      it->second = std::move(generic);
    } else {
      it->second = NewElementObject(db_, type);
    }
  }
  last_key_ = key;
  last_ = it->second.get();
  return last_;
}

}  // namespace zlt
