/*
 * Runs external reference queries through a new SQL processor for each call, with no context and
 * first-match default, and registers that runner with the engine.
 */
#include "query/sql_external.h"

#include "engine/ext_obj.h"
#include "query/sql_processor.h"

namespace zlt {

std::vector<Oid> RunExternalSqlQuery(d_Database& db, const std::string& query) {
  TqdbSQLprocessor processor(db);
  processor.set_default_quantifier(TqdbSQLprocessor::kFirstMatch);
  return processor.SelectOids(nullptr, query);
}

void InstallSqlExternalResolver() { SetExternalQueryRunner(&RunExternalSqlQuery); }

}  // namespace zlt
