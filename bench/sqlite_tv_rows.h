#pragma once
// An update file's records as rows of the SQLite baselines' TV schema
// (kTvSqliteSchema, bench/sqlite_support.h). The import benchmark and the
// compaction benchmark's master both write through it, so that they store
// the same rows the same way.

#include <sqlite3.h>

#include "bench/sqlite_support.h"
#include "updates/records.h"

namespace zlt::bench {

class TvRowWriter {
 public:
  // Prepares the statements on `db`, which holds kTvSqliteSchema.
  explicit TvRowWriter(sqlite3* db);

  // The channel of `record`'s name: added with `zone`, or, when it exists,
  // its site, info and logo replaced (its zone kept). Returns its id.
  sqlite3_int64 UpsertChannel(const ChannelRecord& record, int zone);
  // One programme of the channel with id `channel`, without a reminder.
  void AddProgramme(sqlite3_int64 channel, const ProgrammeRecord& record);

 private:
  sqlite3* db_;
  Statement upsert_channel_;
  Statement add_programme_;
};

}  // namespace zlt::bench
