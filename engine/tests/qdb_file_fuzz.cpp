// libFuzzer target: an arbitrary file opened as a database and read cell by
// cell. Only the engine's own errors may come out.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph.h"
#include "engine/tests/test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zlt;
  using namespace zlt::qdbfmt;
  static test::TempDir dir;
  std::string file = dir.File("fuzz.qdb");
  // Short inputs are laid over a valid two-page file so that most runs get
  // past the size check and reach the cells.
  static const std::string base = [&] {
    TQDB_ph::CreateNewFile(file, 9, 2, "", kDefaultOptions);
    return test::ReadFileBytes(file);
  }();
  std::string bytes = base;
  if (size > bytes.size()) bytes.resize(size);
  for (size_t i = 0; i < size; ++i) bytes[(i * 7919) % bytes.size()] ^= char(data[i]);
  test::WriteFileBytes(file, bytes);
  ::unlink((file + ".und").c_str());
  try {
    TQDB_ph db(file, kDefaultOptions | kOptCompress);
    if (!db.Open(false)) return 0;
    for (uint32_t page = 1; page <= db.PageCount() && page <= 4; ++page)
      for (uint32_t slot = 1; slot <= kCellsPerPage; ++slot) {
        try {
          Oid oid = MakeOid(page, slot);
          ElementInfo info = db.Info(0, oid);
          if (info.type <= kTypeDeleted || info.type == kTypeInvalid) continue;
          std::string out;
          db.ReadPayload(0, oid, info.cls, info.type, out);
        } catch (const qdb_Error&) {
        } catch (const TqdbException&) {
        }
      }
  } catch (const qdb_Error&) {
  } catch (const TqdbException&) {
  }
  return 0;
}
