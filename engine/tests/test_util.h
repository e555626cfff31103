#pragma once
// Helpers shared by the engine tests: a temporary folder per test and verbs
// to look at and damage database files byte by byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/oid.h"

namespace zlt::test {

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& file);
void WriteFileBytes(const std::string& file, const std::string& bytes);
bool FileExists(const std::string& file);
uint64_t FileSize(const std::string& file);
// The names in a folder (not "." and ".."), sorted; a folder entry ends in "/".
std::vector<std::string> FolderEntries(const std::string& folder);
// Overwrites bytes of a file in place.
void PatchFile(const std::string& file, uint64_t offset, const std::string& bytes);
std::string U32Bytes(uint32_t v);

// File offset of a cell.
uint64_t CellOffset(Oid oid);
// The 25 bytes of a cell as they are in the file.
std::string CellBytes(const std::string& file, Oid oid);

std::string Bytes(size_t n, uint8_t seed);  // deterministic test payload

// From now on every open of a database file for writing fails with errno
// `error`, as for a file this user may read but not write (EACCES, EROFS);
// reading opens go through. 0 restores the real open.
void RefuseWritingOpens(int error);

// Sets (or with nullptr unsets) an environment variable for one scope and
// puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace zlt::test
