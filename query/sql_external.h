#pragma once
// Connects the engine's external references (engine/ext_obj.h) to the SQL
// processor: each reference's query runs in the other database with the
// first-match default quantifier, so that a query naming no quantifier
// finds one object; "ALL" in the query may find several, which the engine
// refuses as "Too many objects".

#include <string>
#include <vector>

#include "engine/oid.h"

namespace zlt {

class d_Database;

// Runs one reference query in `db` (no context); raises TSqlError as Select
// does.
std::vector<Oid> RunExternalSqlQuery(d_Database& db, const std::string& query);

// Installs RunExternalSqlQuery as the engine's external query runner for
// the whole process. Call it once at start, before databases are opened;
// references of a database opened earlier stay unresolved.
void InstallSqlExternalResolver();

}  // namespace zlt
