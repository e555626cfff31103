/*
 * Builds deterministic sample channels and weeks of programmes from a fixed table of shows, a
 * small seeded generator and the GIF writer. MakeSampleChannel takes a name from a six-entry
 * table, adds a number once the table wraps, converts the texts to CP1251 and draws a logo. The
 * per-day MakeSampleWeek fills a SampleWeekShape with a fixed count and a full day and passes it
 * to the shape overload. That overload seeds one Rng per call and draws each day's count, start
 * jitter and show offsets in a fixed order, so adding or moving a draw changes every later day of
 * the week.
 */
#include "tvdata/sample/sample_schedule.h"

#include <stdexcept>

#include "base/cp1251.h"
#include "tvdata/sample/gif_writer.h"

namespace zlt::sample {

namespace {

// One table row: UTF-8 title and announcement, and a genre that the table keeps in 0..14.
struct Show {
  const char* title;
  uint8_t genre;
  const char* announcement;  // may be empty: the text is then the title alone
};

// Titles and announcements of our own invention (UTF-8 here, CP1251 out).
const Show kShows[] = {
    {"Новости", 0, ""},
    {"Утренний эфир", 0, "Главные события ночи, погода и обзор прессы"},
    {"Вести региона", 0, "Новости городов и сёл, репортажи корреспондентов"},
    {"Северное сияние", 1, "Художественный фильм. Молодой геолог остаётся на зимовку на далёкой станции и узнаёт тайну старого маяка"},
    {"Дорога домой", 1, "Художественный фильм. Лётчик после долгой разлуки возвращается в родной город"},
    {"Последний рейс", 1, "Художественный фильм. Ночной поезд, семь пассажиров и одно письмо без подписи"},
    {"Тихая гавань", 2, "Телесериал. Новый врач приезжает в приморский посёлок, где у каждого есть секрет"},
    {"Улица Садовая", 2, "Телесериал. Жители старого дома спорят о будущем двора"},
    {"Следствие ведёт Орлова", 2, "Детективный сериал. Пропавшая картина выводит следователя на давнее дело"},
    {"Приключения Пончика", 3, "Мультфильм для всей семьи"},
    {"Лесные истории", 3, "Мультсериал. Ёжик и Барсук строят мост через ручей"},
    {"Футбол. Кубок страны", 4, "Прямая трансляция матча 1/8 финала"},
    {"Хоккей. Обзор тура", 4, "Лучшие голы и моменты недели"},
    {"Большая лыжня", 4, "Репортаж с этапа кубка по лыжным гонкам"},
    {"Разговор начистоту", 5, "Ток-шоу. Гости студии обсуждают, как изменились наши города"},
    {"Вечер с Ладой", 5, "Ток-шоу. Знаменитые гости рассказывают о детстве"},
    {"Особое расследование", 6, "Куда исчезают деньги на ремонт дорог"},
    {"Тайны архивов", 6, "Документальное расследование о судьбе одной экспедиции"},
    {"Мир вокруг нас", 7, "Научно-популярный цикл. Как устроены облака"},
    {"Очевидное и удивительное", 7, "Учёные рассказывают о новых открытиях в физике"},
    {"Звуки города", 8, "Концерт симфонического оркестра на главной площади"},
    {"Музыкальный вечер", 8, "Песни разных лет в исполнении звёзд эстрады"},
    {"Угадай слово", 9, "Телеигра. Три команды и одно слово из двенадцати букв"},
    {"Счастливый случай", 9, "Игра для эрудитов"},
    {"Смех да и только", 10, "Юмористическая программа"},
    {"Весёлые соседи", 10, "Комедийные миниатюры"},
    {"Спокойной ночи, малыши", 11, "Вечерняя сказка для самых маленьких"},
    {"Школа юного мастера", 11, "Как сделать скворечник своими руками"},
    {"В мире животных", 12, "Как зимуют белые медведи"},
    {"Заповедные места", 12, "Путешествие по озёрам Карелии"},
    {"Культурная среда", 13, "Новые выставки, спектакли и книги недели"},
    {"Театральный сезон", 13, "Премьеры московских и петербургских сцен"},
    {"Прогноз погоды", 14, ""},
    {"Телемагазин", 14, "Товары для дома"},
};
// 34 rows; the modulus that keeps the show choice inside kShows.
constexpr int kShowCount = int(sizeof kShows / sizeof kShows[0]);

// Deterministic pseudo-random numbers (a 32-bit LCG).
class Rng {
 public:
  // Multiplication and offset wrap in 32 bits, so seed 0 still starts from state 12345 rather than
  // zero.
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 12345u) {}
  // Returns a value in [0, n); n must be nonzero, and every caller passes at least 1. The low 8
  // bits of the state are dropped before the modulo.
  uint32_t Next(uint32_t n) {
    s_ = s_ * 1664525u + 1013904223u;
    return (s_ >> 8) % n;
  }

 private:
  uint32_t s_;
};

// A logo: a coloured disc with a stripe, 48 x 32.
std::string MakeLogo(int index, uint32_t seed) {
  // The seed shifts the index by 0..6 before any colour is derived. For example, index 3 gives the
  // disc colour (40, 130, 20): 40 + 90*0, 60 + 70*1, 200 - 60*3.
  index += int(seed % 7u);
  const std::vector<Rgb> palette = {
      {255, 255, 255},
      {uint8_t(40 + 90 * (index % 3)), uint8_t(60 + 70 * (index % 2)), uint8_t(200 - 60 * (index % 4))},
      {240, 200, 40},
      {30, 30, 30},
  };
  const int w = 48, h = 32;
  std::vector<uint8_t> px(size_t(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx = x - 16, dy = y - 16;
      uint8_t c = 0;
      // Disc of radius 14 centred at (16, 16); palette index 0 stays the background.
      if (dx * dx + dy * dy <= 14 * 14) c = 1;
      // The stripe covers rows 14..17 moved down by index % 3, and is drawn only over the disc.
      if (c == 1 && y >= 14 + (index % 3) && y <= 17 + (index % 3)) c = 2;
      // A box in columns 34..44 with rows 8 and 23 and one vertical line at column 34 + index % 5.
      // It is drawn last, so it wins over the disc.
      if (x >= 34 && x <= 44 && (y == 8 || y == 23 || x == 34 + (index % 5))) c = 3;
      px[size_t(y * w + x)] = c;
    }
  return EncodeGif(w, h, palette, px);
}

// A programme picture: a small landscape, 64 x 40.
std::string MakePicture(uint32_t seed) {
  Rng rng(seed);
  const std::vector<Rgb> palette = {
      {120, 180, 240}, {250, 240, 180}, {60, 140, 70}, {40, 90, 50}, {200, 200, 210}, {90, 70, 50},
  };
  const int w = 64, h = 40;
  // The sun's x falls in 8..55 and the horizon row in 18..27. These are the only two Rng draws;
  // the hill shape below uses the seed directly.
  const int sun_x = 8 + int(rng.Next(48)), horizon = 18 + int(rng.Next(10));
  std::vector<uint8_t> px(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx = x - sun_x, dy = y - 8;
      uint8_t c = 0;
      if (dx * dx + dy * dy <= 16) c = 1;
      // (x*7 + seed) % 11 is 0..10, and /3 lifts the hill edge by 0..3 rows, e.g. x = 1, seed 0
      // gives 7/3 = 2.
      int hill = horizon + ((x * 7 + int(seed)) % 11) / 3;
      if (y >= hill) c = (y + x / 4) % 5 == 0 ? 3 : 2;
      // The bottom four rows are set last and cover the sun and the hill alike.
      if (y >= h - 4) c = 5;
      px[size_t(y * w + x)] = c;
    }
  return EncodeGif(w, h, palette, px);
}

// Minute `minute` after 06:00 of day `day` of the week, encoded the way a
// date and a clock time are (no drift from adding fractions).
TDateTime At(TDateTime monday, int day, int minute) {
  // Counts minutes from midnight, so a value of 1440 or more moves to the next date. Minute 1440
  // gives m = 1800, which is day + 1 at 06:00; minute 1200 gives day + 1 at 02:00.
  const int m = 6 * 60 + minute;
  return monday + day + m / (24 * 60) + EncodeTime(m % (24 * 60) / 60, m % 60, 0);
}

const char* const kChannelNames[] = {"Северный", "Панорама", "Кругозор", "Столица ТВ", "Магистраль", "Лира"};

}  // namespace

SampleChannel MakeSampleChannel(int index, uint32_t seed) {
  if (index < 0) throw std::invalid_argument("channel index");
  SampleChannel c;
  // Index 7 gives the second name plus " 2" (7 % 6 = 1, 7 / 6 + 1 = 2). A negative index was
  // refused above because % would go negative.
  const int n = int(sizeof kChannelNames / sizeof kChannelNames[0]);
  std::string name = kChannelNames[index % n];
  if (index >= n) name += " " + std::to_string(index / n + 1);
  c.name = Utf8ToCp1251(name);
  c.info = Utf8ToCp1251("Телеканал «" + name +
                        "»: новости, фильмы, спорт и познавательные программы для всей семьи. "
                        "Вещание круглосуточно.");
  // Sites number channels from 1.
  c.site = "http://tv" + std::to_string(index + 1) + ".example.net/";
  c.logo = MakeLogo(index, seed);
  return c;
}

std::vector<SampleProgramme> MakeSampleWeek(int index, TDateTime monday, int per_day) {
  if (per_day < 1 || per_day > 144) throw std::invalid_argument("programmes per day must be 1..144");
  SampleWeekShape shape;
  // With min equal to max, the count draw is Next(1), which always returns 0 but still advances
  // the Rng.
  shape.min_per_day = shape.max_per_day = per_day;
  // A full day: from 06:00 to 06:00 the next morning.
  shape.day_end_minute = 24 * 60;
  shape.pictures = true;
  return MakeSampleWeek(index, monday, shape);
}

std::vector<SampleProgramme> MakeSampleWeek(int index, TDateTime monday, const SampleWeekShape& shape) {
  // span of at least 5 gives at least one slot. Keeping max_per_day within the slot count lets
  // every piece get at least one five-minute slot.
  const int span = shape.day_end_minute;
  if (span < 5 || span > 24 * 60 || shape.min_per_day < 1 || shape.max_per_day < shape.min_per_day ||
      shape.max_per_day > span / 5)
    throw std::invalid_argument("sample week shape out of range");
  std::vector<SampleProgramme> out;
  Rng rng(uint32_t(index) * 7919u + 17u + shape.seed * 104729u);
  // Number of five-minute steps, e.g. 1200 / 5 = 240.
  const int slots = span / 5;
  for (int day = 0; day < 7; ++day) {
    const int per_day = shape.min_per_day + int(rng.Next(uint32_t(shape.max_per_day - shape.min_per_day + 1)));
    // Cut the day into per_day pieces on five-minute steps.
    std::vector<int> starts;
    starts.push_back(0);
    for (int i = 1; i < per_day; ++i) {
      // Even spacing rounded down, e.g. 288 slots and 27 a day give base 10 (minute 50) for i = 1.
      int base = slots * i / per_day;
      // Jitter is used only when pieces are at least 4 slots apart, so a ±1 shift cannot reorder
      // or join two starts. Because it is drawn only then, the number of Rng draws depends on
      // per_day.
      int jitter = per_day <= slots / 4 ? int(rng.Next(3)) - 1 : 0;
      starts.push_back((base + jitter) * 5);
    }
    for (int i = 0; i < per_day; ++i) {
      const int from = starts[size_t(i)];
      // The last piece always ends at span, so each day is covered back to back.
      const int to = i + 1 < per_day ? starts[size_t(i + 1)] : span;
      // Mixes day, position, channel and a 0..3 draw, so neighbouring channels start five rows
      // apart in kShows. A show may repeat.
      const Show& show = kShows[(day * per_day + i + index * 5 + int(rng.Next(4))) % kShowCount];
      SampleProgramme p;
      p.begin = At(monday, day, from);
      p.end = At(monday, day, to);
      std::string text = show.title;
      if (*show.announcement) text += std::string(". ") + show.announcement;
      p.desc = Utf8ToCp1251(text);
      p.genre = show.genre;
      // The picture seed comes from index, day and position, not from the Rng, e.g. index 1, day
      // 2, i 3 gives 1203 plus shape.seed.
      if (shape.pictures && (show.genre == 1 || show.genre == 12))
        p.picture = MakePicture(uint32_t(index * 1000 + day * 100 + i) + shape.seed);
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace zlt::sample
