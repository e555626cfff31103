// The guide's start, next to a bare Qt Widgets window started the same way.
//
// The data: 8 consecutive generated weeks of 100 channels (each week as
// `zltdb gen OUT --week W --channels 100` writes it, seed 0, no pictures)
// imported one after the other into the template database, as
// bench/compact_bench.cpp builds its master; a settings file with the zone
// set, so no first-start question; the clock (--now) on Wednesday evening
// of the last week, so the guide opens on a full week page.
//
// Each run starts a process under QT_QPA_PLATFORM=offscreen with
// --first-paint-report: the program prints the milliseconds from its own
// process start to its main window's first paint and its resident memory
// at that moment, and exits. Ours is Zeltravia_VEDE --folder DATA (the
// database opened, settings read, weeks, channel panel and the week page
// loaded before the first paint); the baseline is zlt_bare_window, a
// QMainWindow with a label and nothing else. Runs alternate between the
// two, so both see the same machine; the table gives the medians.
//
//   zlt_start_bench [--runs N]      (default 9)
//
// The programs are looked for beside this one.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/datetime.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "updates/update_thread.h"

namespace {

using zlt::TDateTime;

constexpr int kChannels = 100;
constexpr int kWeeks = 8;
constexpr int kGlobalZone = 6;

TDateTime Monday(int w) { return zlt::EncodeDate(2026, 11, 2) + 7.0 * w; }

std::string BuildData(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/tvbase.zlt";
  zlt::AppCore::CreateTvFile(path, true);
  for (int w = 0; w < kWeeks; ++w) {
    zlt::TTVBase db;
    if (!zlt::AppCore::OpenDatabase(db, path)) throw std::runtime_error("cannot open " + path);
    zlt::TUpdateThread thread(db, zlt::sample::MakeSampleUpdate(Monday(w), kChannels).data,
                              zlt::TUpdateThread::Source::File(Monday(w)), kGlobalZone, {});
    thread.RunHere();
    db.CloseFile(true);
    if (!thread.error().empty()) throw std::runtime_error("import stopped: " + thread.error());
  }
  std::ofstream(folder + "/Zeltravia.ini") << "[Setup]\r\nZone=6\r\n";
  return path;
}

struct Sample {
  double first_paint_ms = 0;
  long rss_kb = 0;
};

// Runs `argv` and reads its report line from a pipe.
// The child's desktop registration goes to folders of the run, and its
// warnings nowhere.
Sample RunOnce(const std::vector<std::string>& argv, const std::string& folder) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_DATA_HOME", (folder + "/xdg-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/xdg-config").c_str(), 1);
    if (const int null_fd = open("/dev/null", O_WRONLY); null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Sample s;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(out.c_str(), "first-paint-ms %lf rss-kb %ld", &s.first_paint_ms, &s.rss_kb) != 2)
    throw std::runtime_error(argv[0] + " did not report its first paint: " + out);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::string guide = (here / "Zeltravia_VEDE").string();
  const std::string bare = (here / "zlt_bare_window").string();
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/zlt-start-bench-" + std::to_string(getpid());
  try {
    std::printf("building %d weeks of %d channels ...\n", kWeeks, kChannels);
    std::fflush(stdout);
    BuildData(folder);
    std::printf("database: %.1f MB\n", double(std::filesystem::file_size(folder + "/tvbase.zlt")) / 1e6);
    const std::string now = zlt::FormatDateTime("dd.mm.yyyy hh:nn", Monday(kWeeks - 1) + 2 + 20.0 / 24);
    std::vector<double> ours_ms, bare_ms, ours_rss, bare_rss;
    RunOnce({guide, "--folder", folder, "--now", now, "--first-paint-report"}, folder);  // warm the page cache
    RunOnce({bare, "--first-paint-report"}, folder);
    for (int r = 0; r < runs; ++r) {
      const Sample o = RunOnce({guide, "--folder", folder, "--now", now, "--first-paint-report"}, folder);
      const Sample b = RunOnce({bare, "--first-paint-report"}, folder);
      ours_ms.push_back(o.first_paint_ms);
      bare_ms.push_back(b.first_paint_ms);
      ours_rss.push_back(double(o.rss_kb));
      bare_rss.push_back(double(b.rss_kb));
    }
    const double ours = Median(ours_ms), theirs = Median(bare_ms);
    std::printf("\n%-44s %10s %10s\n", ("median of " + std::to_string(runs) + " runs").c_str(), "guide", "bare Qt");
    std::printf("%-44s %10.1f %10.1f\n", "start to first paint, ms", ours, theirs);
    std::printf("%-44s %10.1f %10.1f\n", "resident memory at first paint, MB", Median(ours_rss) / 1024,
                Median(bare_rss) / 1024);
    std::printf("\nratio guide / bare Qt start: %.2f (target at most 2.0: %s)\n", ours / theirs,
                ours / theirs <= 2.0 ? "PASS" : "MISS");
    std::printf("guide resident memory: %.1f MB (target under 150 MB: %s)\n", Median(ours_rss) / 1024,
                Median(ours_rss) / 1024 < 150 ? "PASS" : "MISS");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zlt_start_bench: %s\n", e.what());
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
