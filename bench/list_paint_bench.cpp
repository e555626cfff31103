// The week page's list on screen, against the 16.7 ms of one frame at 60 Hz.
//
// The data: bench/views_bench.cpp's (a generated week of 100 channels and
// a group of 30 entries), opened once; the clock on Thursday noon of the
// week; the list font of a first start; the list 500 x 330 pixels (the
// list area of the main window at its default size), offscreen.
//
// BM_ListPaintScreenful: the group's whole week sorted by start time
//   (about 5,800 rows) loaded once; each iteration scrolls to another place
//   and paints the visible rows into a QImage (multi-line mode, pictures
//   on). Items: screenfuls.
// BM_ListClickDay/N: what a click on day N of the day strip costs until
//   the list is painted: LoadProgrammes and BuildShownList for the group's
//   "<Все каналы группы>" row (30 channels, one day), the view's reload
//   (row heights measured) and the first paint of the visible rows.
//
//   zlt_list_bench [Google Benchmark flags]
//
// No per-row widget exists: the view reads the logic's shown rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <memory>

#include "app/app_core.h"
#include "base/clock.h"
#include "bench/bench_support.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/view_state.h"
#include "shell/ui/programme_list_view.h"
#include "tvdata/tv_base.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 100;
constexpr int kGroupSize = 30;
TDateTime Monday() { return EncodeDate(2026, 12, 21); }

struct Screen {
  std::string path;
  TTVBase db;
  ChannelPanel panel;
  ViewState state;
  std::unique_ptr<ProgrammeLists> lists;
  ui::ListContext context;
  std::unique_ptr<ui::ProgrammeListView> view;
  QImage image{500, 330, QImage::Format_ARGB32_Premultiplied};
  int group_row = -1;
};

Screen& TheScreen() {
  static Screen* screen = [] {
    auto* s = new Screen;
    s->path = ScratchPath("list", "zlt");
    BuildViewsDatabase(s->path, Monday(), kChannels, kGroupSize);
    OpenTv(s->db, s->path);
    s->panel.Build(s->db);
    const int heading = s->panel.HeadingOf(int(s->panel.GroupNames().size()));
    s->group_row = heading + s->panel.ChannelCount(heading) + 1;
    s->state.page = kWeekPage;
    s->state.week_start = Monday();
    s->state.channel_row = s->group_row;
    s->lists = std::make_unique<ProgrammeLists>(s->db, s->panel, s->state);
    s->context.db = &s->db;
    s->context.lists = s->lists.get();
    s->context.panel = &s->panel;
    s->context.state = &s->state;
    s->view = std::make_unique<ui::ProgrammeListView>(kWeekPage, s->context, nullptr);
    s->view->resize(s->image.size());
    AtBenchEnd([s] {
      s->view.reset();
      s->lists.reset();
      s->db.CloseFile(false);
      RemoveScratchFile(s->path);
      delete s;
    });
    return s;
  }();
  return *screen;
}

void Paint(Screen& s) {
  s.image.fill(Qt::white);
  QPainter painter(&s.image);
  s.view->viewport()->render(&painter);
}

void BM_ListPaintScreenful(benchmark::State& state) {
  Screen& s = TheScreen();
  s.state.day_column = kWholeWeekColumn;
  s.lists->LoadProgrammes();
  s.view->Reload();
  Paint(s);  // lays the rows out once
  QScrollBar* bar = s.view->verticalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue(int((int64_t(step++) * 7919) % std::max(1, bar->maximum())));
    Paint(s);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = s.lists->shown().Count();
}

void BM_ListClickDay(benchmark::State& state) {
  Screen& s = TheScreen();
  for (auto _ : state) {
    s.state.day_column = int(state.range(0));
    s.lists->LoadProgrammes();
    s.view->Reload();
    Paint(s);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = s.lists->shown().Count();
}

BENCHMARK(BM_ListPaintScreenful)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListClickDay)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zlt::bench

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zlt::AppCore core;
  zlt::ScopedFixedNow clock(zlt::bench::Monday() + 3.5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zlt::bench::RunCleanup();
  std::printf("\none frame at 60 Hz: 16.7 ms; targets: a screenful <= 4 ms, a click on a day <= 50 ms\n");
  return 0;
}
