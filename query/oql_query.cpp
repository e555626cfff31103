/*
 * Entry points that run a query text on the database's shared processor with an object, a
 * collection or no context. Query and QueryEach first require the object to have a database and
 * raise DatabaseClosed otherwise. The collection helpers build on Query and read its result:
 * exactly one element, whether there is any, an iterator over it, or a boolean in place of an
 * exception.
 */
#include "query/oql_query.h"

#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/qdb_errors.h"
#include "query/oql_errors.h"
#include "query/oql_processor.h"

namespace zlt {
namespace {

d_Database& DatabaseOf(const d_Object& object) {
  if (!object.database()) throw DatabaseClosed("Database is closed");
  return *object.database();
}

}  // namespace

std::shared_ptr<v_d_Collection> Query(d_Object& object, const std::string& text) {
  return OQLProcessorOf(DatabaseOf(object)).Execute(text, &object);
}

void QueryEach(d_Object& object, const std::string& text, const std::function<void(d_Object&)>& row) {
  OQLProcessorOf(DatabaseOf(object)).ExecuteEach(text, &object, row);
}

std::shared_ptr<v_d_Collection> Query(d_Database& db, const std::string& text) {
  return OQLProcessorOf(db).Execute(text, nullptr);
}

std::shared_ptr<d_Object> QueryElement(d_Collection& collection, const std::string& text) {
  std::shared_ptr<v_d_Collection> result = Query(collection, text);
  // More than one match is tested first, so two matches raise InvalidOQL and none raise
  // NotMoreElements.
  if (result->Count() > 1) throw InvalidOQL(text);
  if (result->Count() == 0) throw NotMoreElements(text);
  return result->elements().front();
}

std::unique_ptr<v_d_CollectionIterator> QueryIterator(d_Collection& collection, const std::string& text) {
  return Query(collection, text)->CreateIterator(true);
}

bool TryQuery(d_Collection& collection, const std::string& text, std::shared_ptr<v_d_Collection>& result) {
  // Reset before running, so a failure caught by catch (...) returns false with result left empty.
  result.reset();
  try {
    result = Query(collection, text);
    return true;
  } catch (...) {
    return false;
  }
}

bool QueryExists(d_Collection& collection, const std::string& text) { return Query(collection, text)->Count() > 0; }

}  // namespace zlt
