// zlt_xmltv_memory: the peak memory of the XMLTV commands on a large file.
//
//   zlt_xmltv_memory [--mb N] [--convert-only]
//
// Writes about N MB (default 200) of XMLTV listings into a scratch folder:
// the 100 channels of the generated week (`zltdb gen --channels 100`, seed
// 0), its programmes repeated week after week. Then runs, each as a child
// process of this small one, `zltdb xmltv-convert FILE DIR` and (unless
// --convert-only) `zltdb xmltv-import FILE DB` on a fresh template
// database, and prints each child's peak resident memory (getrusage's
// maxrss of the child, from wait4) and its wall time. The listings are
// written by a child of their own, so that this process stays small: a
// child's maxrss counts from the size of the process it was forked from.
// The zltdb used is the one beside this program.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/xmltv_listings.h"
#include "tools/sample/sample_update.h"

namespace {

namespace fs = std::filesystem;
using zlt::TDateTime;

struct ChildRun {
  int status = -1;
  long maxrss_kib = 0;
  double seconds = 0;
};

// Runs `fn` in a child process, which exits with its result; returns the
// child's status, peak and time.
template <class Fn>
ChildRun InChild(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) _exit(fn());
  ChildRun run;
  rusage usage{};
  int status = 0;
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("wait4");
    std::exit(1);
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.maxrss_kib = usage.ru_maxrss;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

ChildRun Exec(const std::vector<std::string>& args) {
  return InChild([&] {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::perror("execv");
    return 127;
  });
}

int WriteListings(const std::string& path, size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 1;
  try {
    const TDateTime monday = zlt::EncodeDate(2026, 12, 21);
    const std::string week = zlt::sample::MakeSampleUpdate(monday, 100).data;
    zlt::bench::XmltvListingsWriter writer(f);
    writer.Begin(week);
    for (int w = 0; writer.size() < bytes; ++w) writer.Programmes(week, 7.0 * w);
    writer.End();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  long mb = 200;
  bool convert_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
      mb = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--convert-only") == 0) {
      convert_only = true;
    } else {
      std::fprintf(stderr, "usage: zlt_xmltv_memory [--mb N] [--convert-only]\n");
      return 2;
    }
  }
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  const std::string zltdb = (exe.parent_path() / "zltdb").string();
  const char* tmp_env = std::getenv("TMPDIR");
  std::string folder = std::string(tmp_env && *tmp_env ? tmp_env : "/tmp") + "/zlt_xmltv_memory.XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string listings = folder + "/listings.xml";
  const ChildRun written = InChild([&] { return WriteListings(listings, size_t(mb) << 20); });
  if (written.status != 0) {
    std::fprintf(stderr, "cannot write %s\n", listings.c_str());
    fs::remove_all(folder);
    return 1;
  }
  std::printf("listings: %.1f MB of XMLTV, written in %.1f s\n", double(fs::file_size(listings)) / (1 << 20),
              written.seconds);
  std::printf("%-40s %10s %10s %8s\n", "child", "peak MiB", "time s", "status");
  auto report = [](const char* what, const ChildRun& r) {
    std::printf("%-40s %10.1f %10.1f %8d\n", what, double(r.maxrss_kib) / 1024.0, r.seconds, r.status);
  };
  report("zltdb create (the floor)", Exec({zltdb, "create", folder + "/tv.zlt"}));
  report("zltdb xmltv-convert FILE DIR", Exec({zltdb, "xmltv-convert", listings, folder + "/weeks"}));
  if (!convert_only) report("zltdb xmltv-import FILE DB", Exec({zltdb, "xmltv-import", listings, folder + "/tv.zlt"}));
  fs::remove_all(folder);
  return 0;
}
