// libFuzzer target for the keyed data file reader: the input is written to
// a file and read as a skin is read (count, find, read every kind of entry),
// then one entry is replaced. Faults are expected; the sanitizers catch the
// rest.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appearance/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char name[] = "/tmp/data_file_fuzz.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    return std::string(name);
  }();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  zlt::TDataFile file;
  if (!file.Open(path, 1)) return 0;
  const int count = file.CountEntries();
  if (count < 0) std::abort();
  std::string buffer;
  file.ReadData("PICTURE", "Types", buffer);
  file.ReadString("INFO", "Name", "");
  file.ReadInteger("COLORS", "5", 0);
  const bool was_faulty = file.faulty();
  // A sound file takes the write, and the value reads back from it.
  if (!was_faulty && file.WriteInteger("COLORS", "5", 7) && file.ReadInteger("COLORS", "5", 0) != 7) std::abort();
  return 0;
}
