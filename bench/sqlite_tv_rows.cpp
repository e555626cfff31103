/*
 * Writes update-file channel and programme records into the SQLite TV schema. It uses two
 * statements prepared once in the constructor on the given connection and reused after each reset.
 */
#include "bench/sqlite_tv_rows.h"

namespace zlt::bench {

TvRowWriter::TvRowWriter(sqlite3* db)
    : db_(db),
      upsert_channel_(db,
                      "INSERT INTO channel(name, zone, site, info, logo) VALUES(?, ?, ?, ?, ?)"
                      " ON CONFLICT(name) DO UPDATE SET site=excluded.site, info=excluded.info,"
                      " logo=excluded.logo RETURNING id"),
      add_programme_(db,
                     "INSERT INTO programme(channel, begin, end, genre, desc, picture, alarm)"
                     " VALUES(?, ?, ?, ?, ?, ?, 0)") {}

sqlite3_int64 TvRowWriter::UpsertChannel(const ChannelRecord& record, int zone) {
  sqlite3_stmt* s = upsert_channel_.get();
  // The name is bound SQLITE_STATIC, so record.name must stay in place until the step below.
  // Unlike the optional blobs, an empty name is bound as a blob, not NULL.
  sqlite3_bind_blob(s, 1, record.name.data(), int(record.name.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, 2, zone);
  BindBytes(s, 3, record.site);
  BindBytes(s, 4, record.info);
  BindBytes(s, 5, record.logo);
  // RETURNING makes the step yield one row holding the new or existing id. Step therefore expects
  // SQLITE_ROW and leaves the reset to this method.
  Step(db_, s, SQLITE_ROW);
  const sqlite3_int64 id = sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  return id;
}

void TvRowWriter::AddProgramme(sqlite3_int64 channel, const ProgrammeRecord& record) {
  sqlite3_stmt* s = add_programme_.get();
  sqlite3_bind_int64(s, 1, channel);
  sqlite3_bind_double(s, 2, record.begin);
  sqlite3_bind_double(s, 3, record.end);
  sqlite3_bind_int(s, 4, record.genre);
  BindBytes(s, 5, record.desc);
  BindBytes(s, 6, record.picture);
  // With its default, Step expects SQLITE_DONE and resets the statement itself.
  Step(db_, s);
}

}  // namespace zlt::bench
