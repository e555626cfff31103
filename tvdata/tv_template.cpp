/*
 * Writes the template database image compiled into the program to a file. Without overwrite, the
 * file is opened with O_EXCL so an existing file is never touched, and a partly written file is
 * unlinked if writing or fsync fails. With overwrite, the image goes to path + ".new", which is
 * synced, closed and then renamed over the target. The target therefore holds either the old
 * contents or the complete image, and the temporary file is unlinked on any failure.
 */
#include "tvdata/tv_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zlt {

namespace {

[[noreturn]] void Fail(const std::string& path, int err) {
  throw std::runtime_error(path + ": " + std::strerror(err));
}

// write may store fewer bytes than asked or be interrupted, so the loop drops what was written and
// retries on EINTR until nothing is left.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    bytes.remove_prefix(size_t(n));
  }
}

}  // namespace

void WriteTvTemplate(const std::string& path, bool overwrite) {
  const std::string_view image = TvTemplateImage();
  if (!overwrite) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) throw std::runtime_error(path + ": file exists");
      Fail(path, errno);
    }
    try {
      WriteAll(fd, image, path);
      if (::fsync(fd) != 0) Fail(path, errno);
    } catch (...) {
      ::close(fd);
      ::unlink(path.c_str());
      throw;
    }
    if (::close(fd) != 0) Fail(path, errno);
    return;
  }
  const std::string tmp = path + ".new";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(tmp, errno);
  try {
    WriteAll(fd, image, tmp);
    if (::fsync(fd) != 0) Fail(tmp, errno);
    if (::close(fd) != 0) {
      fd = -1;
      Fail(tmp, errno);
    }
    fd = -1;
    if (std::rename(tmp.c_str(), path.c_str()) != 0) Fail(path, errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
}

}  // namespace zlt
