/*
 * Implements the shared test helpers: a temporary folder made with mkdtemp and removed recursively
 * on destruction, whole-file reads, writes and in-place patches, a cell's file offset from its
 * OID's page and slot, a seeded byte generator, an open hook that makes writing opens fail, and an
 * environment variable override. The open hook and ScopedEnv change process-wide state, so each
 * has to be undone, by RefuseWritingOpens(0) or by the destructor, before other tests rely on the
 * real behaviour.
 */
#include "engine/tests/test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "base/le_bytes.h"
#include "engine/file_format.h"
#include "engine/qdb_ph.h"

namespace zlt::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zlt-test-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why the template is a mutable
  // std::string. An empty TMPDIR falls back to /tmp just as an unset one does.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

uint64_t FileSize(const std::string& file) {
  struct stat st;
  // A missing file reports size 0, the same as an empty one.
  return ::stat(file.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder sets ec and gives an empty list instead of throwing.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

void PatchFile(const std::string& file, uint64_t offset, const std::string& bytes) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string U32Bytes(uint32_t v) {
  std::string s;
  AppendU32(s, v);
  return s;
}

uint64_t CellOffset(Oid oid) {
  PageSlot ps = SplitOid(oid);
  // Pages and slots count from 1. For example, page 2, slot 3 lies one page size, plus the page
  // header, plus two cell sizes into the file.
  return uint64_t(ps.page - 1) * qdbfmt::kPageSize + qdbfmt::kPageHeaderSize + qdbfmt::kCellSize * (ps.slot - 1);
}

std::string CellBytes(const std::string& file, Oid oid) {
  return ReadFileBytes(file).substr(CellOffset(oid), qdbfmt::kCellSize);
}

std::string Bytes(size_t n, uint8_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng() & 0xFF);
  return s;
}

namespace {
int g_write_refusal = 0;
int RefusingOpen(const char* path, int flags) {
  // Only the access-mode bits are tested, so a read-only open with extra flags still reaches the
  // real ::open.
  if ((flags & O_ACCMODE) != O_RDONLY) {
    errno = g_write_refusal;
    return -1;
  }
  return ::open(path, flags);
}
}  // namespace

void RefuseWritingOpens(int error) {
  g_write_refusal = error;
  // The errno is stored before the hook is installed so RefusingOpen reports it; a null function
  // puts the default open back.
  TQDB_ph::SetOpenFunction(error ? &RefusingOpen : nullptr);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is saved before it is overwritten. An absent variable leaves old_ empty, so the
  // destructor unsets it again.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

}  // namespace zlt::test
