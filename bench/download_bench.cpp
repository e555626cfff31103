// The schedule server on the loopback: a download of two weeks of 100
// channels with its import, next to importing the same two weeks from
// update files on disk; and the server answering 50 channel-list requests
// at once.
//
// The server is zlt-serve's own code (tools/zlt_serve: ScheduleServer over
// a ServedFolder) in a thread of this program, listening on 127.0.0.1 with
// its default eight workers; the folder holds the weeks of 21 and 28
// December 2026 of 100 sample channels (`zltdb mkserve --week 21.12.2026
// --weeks 2 --channels 100`, seeds 0 and 1), and the update files the same
// weeks as `zltdb gen` writes them.
//
// BM_DownloadImport: a fresh copy of the template database, then as
// `zltdb download` does it: open; the channel list requested and built
// (the loaded set read from the database); every offer chosen; the
// schedules requested (one POST of 200 programme files and 100 channel
// files), checked and imported; the close with save.
//
// BM_FileImport: the same two weeks from the two update files as `zltdb
// import` does it: open; each file read, scanned, every channel chosen and
// imported; the close with save. The ratio of the two is what the network
// round trips, the server and the client's copies cost.
//
// BM_ChannelListConcurrent: 50 threads, each with its own client, request
// the channel list at once; an iteration ends when all have their answer
// (items: requests). The account is verified once before the timing (the
// server then knows it), as on a running server; so is it for the
// download.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app_core.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "tools/sample/sample_update.h"
#include "tools/zlt_serve/accounts.h"
#include "tools/zlt_serve/schedule_server.h"
#include "tools/zlt_serve/served_folder.h"
#include "tvdata/tv_base.h"
#include "updates/client/channel_choice.h"
#include "updates/client/http_client.h"
#include "updates/client/server_download.h"
#include "updates/update_session.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 100;
constexpr int kWeeks = 2;
constexpr int kConcurrent = 50;
constexpr int kGlobalZone = 6;
constexpr char kLogin[] = "bench";
constexpr char kPassword[] = "bench";

// The served folder, the update files and the running server, made on
// first use and stopped at the end of the run.
struct Loopback {
  std::vector<std::string> update_files;
  size_t programmes = 0;
  size_t served_bytes = 0;
  std::unique_ptr<serve::ServedFolder> folder;
  std::unique_ptr<serve::Accounts> accounts;
  std::unique_ptr<serve::ScheduleServer> server;
  std::thread thread;
  std::FILE* log = nullptr;
  std::string base;
};

Loopback& Server() {
  static Loopback* loopback = [] {
    auto* lb = new Loopback;
    const std::string dir = ScratchPath("served", "d");
    std::map<std::string, std::string> stems;
    for (int w = 0; w < kWeeks; ++w) {
      const TDateTime monday = EncodeDate(2026, 12, 21) + 7 * w;
      const sample::SampleUpdate update = sample::MakeSampleUpdate(monday, kChannels, uint32_t(w));
      serve::WriteServedWeek(dir, update.data, stems);
      const std::string file = ScratchPath("week", "zlt_l");
      std::FILE* f = std::fopen(file.c_str(), "wb");
      if (!f || std::fwrite(update.data.data(), 1, update.data.size(), f) != update.data.size())
        throw std::runtime_error("cannot write " + file);
      std::fclose(f);
      lb->update_files.push_back(file);
      lb->programmes += update.programmes;
    }
    const std::string accounts = ScratchPath("accounts", "txt");
    serve::AddUser(accounts, kLogin, kPassword);
    lb->folder = std::make_unique<serve::ServedFolder>(serve::ServedFolder::Load(dir));
    lb->accounts = serve::Accounts::Load(accounts);
    lb->log = std::fopen("/dev/null", "w");
    lb->server = std::make_unique<serve::ScheduleServer>(*lb->folder, *lb->accounts, serve::ServeOptions{}, lb->log);
    lb->base = "http://127.0.0.1:" + std::to_string(lb->server->Bind()) + "/";
    lb->thread = std::thread([lb] { lb->server->Run(); });
    // The account's first request pays the server's slow hash; a running
    // server has long verified it.
    HttpClient http;
    http.Get(ChannelListUrl(lb->base, kLogin, kPassword, kDefaultLanguage), {});
    AtBenchEnd([lb, dir, accounts] {
      lb->server->Stop();
      lb->thread.join();
      std::fclose(lb->log);
      for (const std::string& f : lb->update_files) RemoveScratchFile(f);
      RemoveScratchFile(accounts);
      std::filesystem::remove_all(dir);
    });
    return lb;
  }();
  return *loopback;
}

ServerAccount Account() {
  ServerAccount account;
  account.base = Server().base;
  account.login = kLogin;
  account.password = kPassword;
  return account;
}

// A fresh template database, its programme count before the import.
std::string FreshDatabase(size_t& before) {
  const std::string path = ScratchPath("download", "zlt");
  AppCore::CreateTvFile(path, true);
  before = StoredProgrammes(path);
  return path;
}

void CheckImported(const std::string& path, size_t before, size_t expected) {
  const size_t stored = StoredProgrammes(path) - before;
  if (stored != expected)
    throw std::runtime_error("imported " + std::to_string(stored) + " programmes of " + std::to_string(expected));
}

void BM_DownloadImport(benchmark::State& state) {
  Guarded(state, [&] {
    Loopback& lb = Server();
    size_t reply_size = 0;
    bool checked = false;
    for (auto _ : state) {
      state.PauseTiming();
      size_t before = 0;
      const std::string path = FreshDatabase(before);
      state.ResumeTiming();

      std::string error;
      {
        TTVBase db;
        OpenTv(db, path);
        HttpClient http;
        ServerDownload download(http, Account());
        ChannelChoice choice;
        download.FetchChannelList(choice, LoadedChannels(db), EncodeDate(2026, 12, 21));
        choice.CheckAllEnabled(true);
        UpdateSession session(&db);
        reply_size = download.FetchSchedules(choice, session);
        session.RunImport(kGlobalZone);
        db.CloseFile(true);
        error = session.import_error();
      }

      state.PauseTiming();
      if (!error.empty()) throw std::runtime_error("import stopped: " + error);
      if (!checked) CheckImported(path, before, lb.programmes);
      checked = true;
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lb.programmes));
    state.SetLabel(std::to_string(kWeeks) + " weeks of " + std::to_string(kChannels) + " channels, " +
                   std::to_string(lb.programmes) + " programmes, reply " + std::to_string(reply_size) + " bytes");
  });
}

void BM_FileImport(benchmark::State& state) {
  Guarded(state, [&] {
    Loopback& lb = Server();
    bool checked = false;
    for (auto _ : state) {
      state.PauseTiming();
      size_t before = 0;
      const std::string path = FreshDatabase(before);
      state.ResumeTiming();

      std::string error;
      {
        TTVBase db;
        OpenTv(db, path);
        for (const std::string& file : lb.update_files) {
          UpdateSession session(&db);
          session.ScanFile(file);
          for (size_t i = 0; i < session.channels().size(); ++i) session.SetChecked(i, true);
          session.RunImport(kGlobalZone);
          if (error.empty()) error = session.import_error();
        }
        db.CloseFile(true);
      }

      state.PauseTiming();
      if (!error.empty()) throw std::runtime_error("import stopped: " + error);
      if (!checked) CheckImported(path, before, lb.programmes);
      checked = true;
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lb.programmes));
    state.SetLabel(std::to_string(kWeeks) + " update files of " + std::to_string(kChannels) + " channels");
  });
}

void BM_ChannelListConcurrent(benchmark::State& state) {
  Guarded(state, [&] {
    const ServerAccount account = Account();
    const std::string url = ChannelListUrl(account.base, account.login, account.password, kDefaultLanguage);
    {
      HttpClient warm;
      if (ParseChannelListAnswer(warm.Get(url, {})).size() != size_t(kWeeks * kChannels))
        throw std::runtime_error("the channel list does not offer every channel-week");
    }
    std::atomic<int> failures{0};
    std::string failure;
    std::mutex failure_mutex;
    for (auto _ : state) {
      std::vector<std::thread> clients;
      clients.reserve(kConcurrent);
      for (int i = 0; i < kConcurrent; ++i) {
        clients.emplace_back([&] {
          try {
            HttpClient http;
            if (ParseChannelListAnswer(http.Get(url, {})).size() != size_t(kWeeks * kChannels)) throw std::runtime_error("a short list");
          } catch (const std::exception& e) {
            ++failures;
            std::lock_guard<std::mutex> lock(failure_mutex);
            failure = e.what();
          }
        });
      }
      for (std::thread& t : clients) t.join();
      if (failures) break;
    }
    if (failures) throw std::runtime_error(std::to_string(failures.load()) + " requests failed: " + failure);
    state.SetItemsProcessed(int64_t(state.iterations()) * kConcurrent);
    state.SetLabel(std::to_string(kConcurrent) + " clients at once, 8 server workers, no error");
  });
}

BENCHMARK(BM_DownloadImport)->Arg(kChannels)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileImport)->Arg(kChannels)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelListConcurrent)->Arg(kConcurrent)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zlt::bench
