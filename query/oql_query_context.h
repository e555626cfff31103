#pragma once
// What every statement of one OQL query shares: the database, the indices
// of the OQL words in the active keyword table (TOqlKeywords), and the
// context the query was started on (TQueryContext). The statements, their
// variables and resolvers are in oql_statement.h and oql_variables.h.
//
// Ownership: the context borrows the database and the context object,
// which must outlive the query; it owns only the context's record it reads.

#include <memory>

#include "query/oql_elem_desc.h"

namespace zlt {

class d_Collection;
class d_Database;
class d_Object;
class s_user_d_Object;

// The indices of the OQL words in the active keyword table for the query
// being run; -1 for a word the table lacks (THIS always: it scans as an
// identifier).
struct TOqlKeywords {
  int select = -1, from = -1, where = -1, as = -1, in = -1, for_ = -1, all = -1, exists = -1, distinct = -1,
      this_ = -1;
  // Looked up in the active table.
  static TOqlKeywords Lookup();
};

// What every statement of one query shares: the database, the keywords and
// the context the query was started on.
class TQueryContext {
 public:
  // `context` may be null; a d_Collection makes a collection context.
  TQueryContext(d_Database& db, const TOqlKeywords& keywords, d_Object* context);
  ~TQueryContext();

  d_Database& db() const { return db_; }
  const TOqlKeywords& keywords() const { return keywords_; }
  d_Object* object() const { return object_; }          // a stored-object context
  d_Collection* collection() const { return collection_; }  // a collection context
  // The class of a stored-object context ({kTypeObject, class}; class 0
  // when none).
  const TElemDesc& object_desc() const { return object_desc_; }
  // The context object as stored: its record read once through the schema
  // (a transient context object stands for itself).
  d_Object& ContextRecord();

 private:
  d_Database& db_;
  TOqlKeywords keywords_;
  d_Object* object_ = nullptr;
  d_Collection* collection_ = nullptr;
  TElemDesc object_desc_;
  std::unique_ptr<s_user_d_Object> record_;
};

}  // namespace zlt
