#include "query/oql_processor.h"

#include <map>
#include <mutex>

#include "query/keywords.h"
#include "query/scanner.h"
#include "query/v_collection.h"

namespace zlt {

namespace {

// Parses `text` in the OQL keyword table and hands the statement to
// `evaluate`. Both the keyword table and the quote character come back when
// the scope ends, also when an error ends the query.
template <typename Evaluate>
auto RunStatement(d_Database& db, TOqlKeywords& keywords, const std::string& text, d_Object* context,
                  Evaluate evaluate) {
  KeywordScope scope("QDBOQL", '"');
  keywords = TOqlKeywords::Lookup();
  TStringScaner scanner(0);
  scanner.SetText(text);
  TQueryContext query_context(db, keywords, context);
  TSelStatement statement(query_context, nullptr, 0);
  statement.ParseQuery(scanner);
  return evaluate(statement);
}

}  // namespace

std::shared_ptr<v_d_Collection> TqdbOQLprocessor::Execute(const std::string& text, d_Object* context) {
  return RunStatement(*db_, keywords_, text, context, [](TSelStatement& s) { return s.Evaluate(); });
}

void TqdbOQLprocessor::ExecuteEach(const std::string& text, d_Object* context,
                                   const std::function<void(d_Object&)>& row) {
  RunStatement(*db_, keywords_, text, context, [&](TSelStatement& s) { s.EvaluateInto(row); });
}

TqdbOQLprocessor& OQLProcessorOf(d_Database& db) {
  static std::mutex mutex;
  static std::map<d_Database*, std::unique_ptr<TqdbOQLprocessor>> processors;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<TqdbOQLprocessor>& p = processors[&db];
  if (!p) p = std::make_unique<TqdbOQLprocessor>(db);
  return *p;
}

}  // namespace zlt
