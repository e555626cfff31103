// The channel manager deleting a channel that holds 2,000 programmes, as
// "Удалить" under "Все каналы" does it: the channel's entry in the group and
// its reminder, the programmes, then the channel, and the group's entries
// shown again.
//
// The data: the template database (two channels, the group "Избранное").
// Each iteration adds, in a transaction level as the guide's transaction
// around the manager would hold it, a channel with 2,000 one-hour
// programmes, an entry for it in the group and a reminder through that
// entry, and shows the manager with the new channel selected (none of this
// timed); the deletion is timed; the level is then aborted (not timed), so
// every iteration starts from the same file.
//
// Items: the programmes deleted. Wall clock.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "shell/logic/channel_manager.h"
#include "tvdata/tv_base.h"

namespace zlt::bench {
namespace {

constexpr int kProgrammes = 2000;

struct ManagerData {
  std::string path;
  TTVBase db;
};

ManagerData& Data() {
  static ManagerData* data = [] {
    auto* d = new ManagerData;
    d->path = ScratchPath("manager", "zlt");
    AppCore::CreateTvFile(d->path, true);
    OpenTv(d->db, d->path);
    AtBenchEnd([d] {
      d->db.CloseFile(false);
      RemoveScratchFile(d->path);
      delete d;
    });
    return d;
  }();
  return *data;
}

// The channel, its programmes, its entry in the first group and a reminder
// through the entry.
void AddLongChannel(TTVBase& db) {
  tChanel channel(&db);
  channel.name = Utf8ToCp1251("Длинный");
  channel.zone = 6;
  channel.CreatePersistent();
  db.lChanel().Append(channel);
  const TDateTime start = EncodeDate(2026, 12, 21);
  Oid first = kNullOid;
  for (int i = 0; i < kProgrammes; ++i) {
    tPer p(&db);
    p.dBegin = start + i / 24.0;
    p.dEnd = start + (i + 1) / 24.0;
    p.desc = Utf8ToCp1251("Передача ") + std::to_string(i);
    p.CreatePersistent();
    channel.List->Append(p);
    if (i == 0) first = p.oid();
  }
  auto group = LoadTvObject<tGroup>(db, db.lGroup().ElementOids().at(0));
  tUserChanel entry(&db);
  entry.name = channel.name;
  entry.zone = channel.zone;
  entry.chanel->SetTarget(channel.oid());
  entry.CreatePersistent();
  group->lUserChanel->Append(entry);
  tAlarm alarm(&db);
  alarm.owner->SetTarget(entry.oid());
  alarm.per->SetTarget(first);
  alarm.CreatePersistent();
  db.lAlarm().Append(alarm);
}

void BM_ManagerDeleteChannel(benchmark::State& state) {
  Guarded(state, [&] {
    TTVBase& db = Data().db;
    for (auto _ : state) {
      state.PauseTiming();
      db.BeginLevel();
      AddLongChannel(db);
      ChannelManager manager(db);
      manager.Show();
      ManagerList& channels = manager.list(ManagerListId::kChannels);
      channels.SetCurrent(channels.Count() - 1);
      channels.SelectOnly(channels.Count() - 1);
      state.ResumeTiming();

      manager.DeleteChannels([](const std::string&) { return true; });

      state.PauseTiming();
      if (db.lChanel().Count() != channels.Count()) throw std::runtime_error("the channel was not deleted");
      db.AbortLevel();
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kProgrammes);
  });
}

}  // namespace

BENCHMARK(BM_ManagerDeleteChannel)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace zlt::bench
