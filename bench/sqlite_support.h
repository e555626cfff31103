#pragma once
// SQLite as the benchmarks use it: the two configurations every SQLite
// figure is measured in, a prepared statement, and a database file in the
// scratch folder that is removed with the object.
//
//   kDefaults  SQLite as it comes: rollback journal (journal_mode=DELETE),
//              synchronous=FULL. Every COMMIT waits for fsync of the journal
//              and the database file, so a committed transaction is on the
//              disk.
//   kSyncOff   PRAGMA synchronous=OFF and journal_mode=MEMORY: no fsync and
//              no journal file, which is what our level commit does (it
//              changes the mapped file and leaves flushing to the save).
// Everything else (page size, cache size of 2000 KiB, no mmap) is left at
// SQLite's defaults.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "bench/bench_support.h"

namespace zlt::bench {

enum class Mode { kDefaults, kSyncOff };

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Steps `s` once and raises with SQLite's message unless the step gives
// `expected`. A statement run to its end (SQLITE_DONE) is reset for its next
// run; one that gave a row is left for its columns to be read, and the
// caller resets it.
inline void Step(sqlite3* db, sqlite3_stmt* s, int expected = SQLITE_DONE) {
  if (sqlite3_step(s) != expected) throw std::runtime_error(sqlite3_errmsg(db));
  if (expected == SQLITE_DONE) sqlite3_reset(s);
}

// Binds `bytes` as a blob, NULL when empty; the bytes must stay in place
// until the statement has run.
inline void BindBytes(sqlite3_stmt* s, int index, const std::string& bytes) {
  if (bytes.empty())
    sqlite3_bind_null(s, index);
  else
    sqlite3_bind_blob(s, index, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

class SqliteDb {
 public:
  // A new file in the scratch folder in `mode`, with `schema` (one or more
  // statements) executed.
  SqliteDb(const std::string& stem, Mode mode, const char* schema) : path_(ScratchPath(stem, "sqlite")) {
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path_);
    SetMode(mode);
    Exec(schema);
  }
  ~SqliteDb() {
    sqlite3_close(db_);
    RemoveScratchFile(path_);
  }
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  sqlite3* get() const { return db_; }
  const std::string& path() const { return path_; }

  // Closes the connection (statements must be finalised first); the file
  // stays until the object goes.
  void Close() {
    if (sqlite3_close(db_) != SQLITE_OK) throw std::runtime_error(std::string("close: ") + sqlite3_errmsg(db_));
    db_ = nullptr;
  }
  // Ends a load made in one transaction for the read benchmarks: COMMIT,
  // ANALYZE (the query planner's statistics), then the file opened again in
  // the defaults, as a program finds a database on the disk.
  void FinishLoad() {
    Exec("COMMIT");
    Exec("ANALYZE");
    Reopen(Mode::kDefaults);
  }
  // Opens the file again in `mode`: what a program does to the database it
  // finds on the disk.
  void Reopen(Mode mode) {
    sqlite3_close(db_);
    db_ = nullptr;
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open " + path_);
    SetMode(mode);
  }

  void SetMode(Mode mode) {
    if (mode == Mode::kSyncOff) {
      Exec("PRAGMA synchronous=OFF");
      Exec("PRAGMA journal_mode=MEMORY");
    } else {
      Exec("PRAGMA synchronous=FULL");
      Exec("PRAGMA journal_mode=DELETE");
    }
  }
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(std::string(sql) + ": " + text);
    }
  }
  std::string PragmaText(const char* pragma) {
    Statement s(db_, pragma);
    std::string out;
    if (sqlite3_step(s.get()) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s.get(), 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    return out;
  }
  // "journal=delete synchronous=2": shown beside each result, so that the
  // settings in force are on record with the figures.
  std::string Settings() {
    return "journal=" + PragmaText("PRAGMA journal_mode") + " synchronous=" + PragmaText("PRAGMA synchronous");
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// The TV data as the SQLite baselines store it: channels, programmes with
// the indexes the views need, weeks and the channels loaded for each.
inline constexpr char kTvSqliteSchema[] =
    "CREATE TABLE channel(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE, zone INTEGER, site BLOB, info BLOB,"
    " logo BLOB);"
    "CREATE TABLE programme(id INTEGER PRIMARY KEY, channel INTEGER NOT NULL REFERENCES channel(id),"
    " begin REAL NOT NULL, end REAL NOT NULL, genre INTEGER NOT NULL, desc BLOB, picture BLOB,"
    " alarm INTEGER NOT NULL);"
    "CREATE INDEX programme_channel_begin ON programme(channel, begin);"
    "CREATE INDEX programme_begin ON programme(begin);"
    "CREATE TABLE week(id INTEGER PRIMARY KEY, monday REAL NOT NULL UNIQUE);"
    "CREATE TABLE week_channel(week INTEGER NOT NULL, channel INTEGER NOT NULL, PRIMARY KEY(week, channel))"
    " WITHOUT ROWID;";

}  // namespace zlt::bench
