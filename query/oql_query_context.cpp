/*
 * Fills the state shared by one query. TOqlKeywords::Lookup reads the word indices from whichever
 * keyword table is active, so it must run after the OQL table is switched in. TQueryContext sorts
 * the context into a collection or a stored object, taking the object's class from the instance or
 * else from the database by its OID. ContextRecord then loads that object's stored record once, on
 * first use.
 */
#include "query/oql_query_context.h"

#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/user_object.h"
#include "query/keywords.h"

namespace zlt {

using namespace qdbfmt;

// ---------------------------------------------------------------- TOqlKeywords

TOqlKeywords TOqlKeywords::Lookup() {
  TOqlKeywords k;
  k.select = KeywordIndex("SELECT");
  k.from = KeywordIndex("FROM");
  k.where = KeywordIndex("WHERE");
  k.as = KeywordIndex("AS");
  k.in = KeywordIndex("IN");
  k.for_ = KeywordIndex("FOR");
  k.all = KeywordIndex("ALL");
  k.exists = KeywordIndex("EXISTS");
  k.distinct = KeywordIndex("DISTINCT");
  k.this_ = KeywordIndex("THIS");
  return k;
}

// ---------------------------------------------------------------- TQueryContext

TQueryContext::TQueryContext(d_Database& db, const TOqlKeywords& keywords, d_Object* context)
    : db_(db), keywords_(keywords) {
  if (!context) return;
  if (auto* c = dynamic_cast<d_Collection*>(context)) {
    collection_ = c;
    return;
  }
  object_ = context;
  int cls = context->ClassNumber();
  // An instance reporting class 0 but having an OID stored as an object takes its class from the
  // database; a class number the project lacks becomes 0.
  if (cls == 0 && context->oid() != kNullOid && db.ElementType(context->oid()) == kTypeObject)
    cls = db.ElementClass(context->oid());
  object_desc_.type = kTypeObject;
  object_desc_.cls = db.Project().Class(cls) ? cls : 0;
}

TQueryContext::~TQueryContext() = default;

d_Object& TQueryContext::ContextRecord() {
  // Without an OID or a known class the object stands for itself; otherwise the record is read
  // from storage, ignoring unsaved changes on the instance.
  if (object_->oid() == kNullOid || object_desc_.cls == 0) return *object_;
  if (!record_) {
    // The record as stored, whatever the instance holds in memory.
    record_ = std::make_unique<s_user_d_Object>(&db_);
    record_->BindToClass(kTypeObject, object_desc_.cls);
    record_->SetOid(object_->oid());
    record_->Load();
  }
  return *record_;
}

}  // namespace zlt
