#pragma once
// Believable sample TV data of our own making — channels with logos and a
// week of programmes per channel with Russian titles, announcements, genres
// and a few pictures — for the template database, demos, tests and
// benchmarks. Deterministic: the same arguments always give the same data.
// Texts are CP1251; times are GMT+03:00 as the database stores them.

#include <cstdint>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace zlt::sample {

struct SampleChannel {
  std::string name;
  std::string info;  // long description
  std::string site;
  std::string logo;  // a GIF image
};

struct SampleProgramme {
  TDateTime begin = 0;
  TDateTime end = 0;
  std::string desc;     // the title, then ". " and the announcement when there is one
  uint8_t genre = 0;    // 0..14
  std::string picture;  // a GIF image, or empty
};

// Channel `index` (0, 1, ... — the first two are the template's); `seed`
// varies the logo's colours.
SampleChannel MakeSampleChannel(int index, uint32_t seed = 0);

// Seven days from `monday` (a date, time 0) for channel `index`:
// `per_day` programmes a day, back to back from 06:00 to 06:00 the next
// morning, every start on a five-minute boundary. per_day is 1..144.
std::vector<SampleProgramme> MakeSampleWeek(int index, TDateTime monday, int per_day = 27);

// A week shaped like a real channel's: each day a number of programmes
// drawn from [min_per_day, max_per_day], from 06:00 until `day_end_minute`
// minutes after 06:00 (1200: 02:00 the next night), five-minute starts.
// Pictures only when asked. Deterministic in (index, seed).
struct SampleWeekShape {
  int min_per_day = 20;
  int max_per_day = 35;
  int day_end_minute = 20 * 60;
  bool pictures = false;
  uint32_t seed = 0;
};
std::vector<SampleProgramme> MakeSampleWeek(int index, TDateTime monday, const SampleWeekShape& shape);

}  // namespace zlt::sample
