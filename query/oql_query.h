#pragma once
// The OQL entry points: queries started on an object, on a collection or
// on a database (the language: oql_processor.h). Each runs the database's
// processor with its context and raises what the query raises (TOQLError,
// TqdArithmeticError, engine errors) unless said otherwise.
//
// A result is a v_d_Collection (v_collection.h) shared with the caller; it
// lives as long as a holder keeps it. One query at a time, on the thread
// that owns the database.

#include <functional>
#include <memory>
#include <string>

#include "query/v_collection.h"

namespace zlt {

class d_Collection;
class d_Database;
class d_Object;

// The result of `text` run on `object` (a stored object or a collection).
// An object without a database raises DatabaseClosed.
std::shared_ptr<v_d_Collection> Query(d_Object& object, const std::string& text);
// The result of `text` run without context: paths start at named roots.
std::shared_ptr<v_d_Collection> Query(d_Database& db, const std::string& text);

// Runs `text` on `object` and hands each result to `row` as the query finds
// it, in the order Query would list them, without collecting them. For a
// result of one element without DISTINCT `row` gets the element the query
// stands on, valid during the call only: an instance of the class the
// database makes for it, or a generic one (s_user_d_Object) holding the
// stored record. Raises what Query raises; rows handed out before an error
// stay handed out.
void QueryEach(d_Object& object, const std::string& text, const std::function<void(d_Object&)>& row);

// The single element of the result on `collection`: InvalidOQL (message:
// the query text) for more than one, NotMoreElements for none.
std::shared_ptr<d_Object> QueryElement(d_Collection& collection, const std::string& text);
// A stable iterator over a private copy of the result on `collection`.
std::unique_ptr<v_d_CollectionIterator> QueryIterator(d_Collection& collection, const std::string& text);
// True and the result, or false (result reset) when the query raised
// anything; the error is not passed on.
bool TryQuery(d_Collection& collection, const std::string& text, std::shared_ptr<v_d_Collection>& result);
// Whether the result on `collection` has any element.
bool QueryExists(d_Collection& collection, const std::string& text);

// The query operations of the collection interface.
inline std::shared_ptr<d_Object> SelectElement(d_Collection& c, const std::string& text) {
  return QueryElement(c, text);
}
inline std::unique_ptr<v_d_CollectionIterator> Select(d_Collection& c, const std::string& text) {
  return QueryIterator(c, text);
}
inline bool QueryCollection(d_Collection& c, const std::string& text, std::shared_ptr<v_d_Collection>& result) {
  return TryQuery(c, text, result);
}
inline bool ExistsElement(d_Collection& c, const std::string& text) { return QueryExists(c, text); }

}  // namespace zlt
