/*
 * Builds and caches one fixed mixed byte string for the compression benchmarks. The word lists are
 * converted from UTF-8 to CP1251 once per build. A seeded generator then picks each piece in turn:
 * a programme text line, a run of packed schedule records, or random bytes. Pieces are appended
 * until the size limit is reached, and the overshoot is cut off. MixedCorpus builds the string on
 * first call and hands out the same one afterwards.
 */
#include "bench/corpus.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "bench/bench_support.h"

namespace zlt::bench {

namespace {

// Word stock of a week of Russian television listings. Written in UTF-8
// here and converted once to the code page the database stores.
constexpr std::string_view kTitles[] = {
    "Новости", "Время", "Доброе утро", "Вечерние новости", "Прогноз погоды",
    "Художественный фильм", "Документальный фильм", "Мультфильмы", "Футбол. Чемпионат России",
    "Хоккей. КХЛ", "Пусть говорят", "Поле чудес", "Что? Где? Когда?", "Кто хочет стать миллионером?",
    "Давай поженимся!", "Модный приговор", "Жить здорово!", "Контрольная закупка",
    "Спокойной ночи, малыши!", "Вести", "Вести. Местное время", "Дежурная часть",
    "Сериал \"Тайны следствия\"", "Сериал \"Улицы разбитых фонарей\"", "Следствие вели...",
    "Клуб путешественников", "В мире животных", "Смак", "Поединок", "Итоги недели",
};

constexpr std::string_view kWords[] = {
    "фильм", "режиссёр", "в ролях", "история", "семья", "жизнь", "любовь", "город", "война",
    "герой", "молодой", "старый", "друг", "тайна", "дело", "следователь", "капитан", "журналист",
    "Москва", "Петербург", "деревня", "лето", "зима", "ночь", "утро", "встреча", "письмо",
    "решает", "узнаёт", "возвращается", "отправляется", "пытается", "помогает", "скрывает",
    "неожиданно", "снова", "вместе", "однажды", "после", "перед", "против", "вокруг", "навсегда",
    "премьера", "серия", "выпуск", "ведущий", "гости", "студия", "прямой эфир", "повтор",
    "чемпионат", "матч", "команда", "тренер", "сборная", "победа", "счёт", "трансляция",
};

constexpr std::string_view kCredits[] = {
    "Россия", "СССР", "Франция", "США", "Италия", "Мосфильм", "Ленфильм", "киностудия им. Горького",
};

// Reserving n first means the loop never reallocates; the order of the output matches the input,
// so indexes drawn later refer to the same words.
std::vector<std::string> ToCp1251(const std::string_view* words, size_t n) {
  std::vector<std::string> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(Utf8ToCp1251(words[i]));
  return out;
}

// Deduces N from the array itself, so adding a word to a list needs no count kept by hand.
template <size_t N>
std::vector<std::string> ToCp1251(const std::string_view (&words)[N]) {
  return ToCp1251(words, N);
}

// "Title (12+). Description of a few sentences. Country, year."
void AppendProgrammeText(Random& r, const std::vector<std::string>& titles,
                         const std::vector<std::string>& words, const std::vector<std::string>& credits,
                         std::string& out) {
  out += titles[r.Below(uint32_t(titles.size()))];
  static constexpr std::string_view kRatings[] = {" (0+)", " (6+)", " (12+)", " (16+)", " (18+)"};
  out += kRatings[r.Below(5)];
  out += ". ";
  uint32_t sentences = 1 + r.Below(4);
  for (uint32_t s = 0; s < sentences; ++s) {
    uint32_t n = 4 + r.Below(10);
    for (uint32_t w = 0; w < n; ++w) {
      std::string word = words[r.Below(uint32_t(words.size()))];
      // The copy lets the first letter be capitalised without touching the shared list; in CP1251
      // a Cyrillic letter is one byte, so changing word[0] changes the whole letter.
      if (w == 0) word[0] = static_cast<char>(UpperCp1251(static_cast<unsigned char>(word[0])));
      out += word;
      // A comma when Below(8) yields 0, otherwise a space; after the last word of a sentence a
      // full stop instead.
      out += (w + 1 < n) ? (r.Below(8) == 0 ? ", " : " ") : ". ";
    }
  }
  out += credits[r.Below(uint32_t(credits.size()))];
  out += ", ";
  out += std::to_string(1950 + r.Below(75));
  out += "\r\n";
}

// A packed schedule record as the guide keeps them: channel, start minute,
// duration, genre and flag bytes, three references to other elements and a
// reserved tail of zeros.
void AppendScheduleRecord(Random& r, uint32_t& minute, std::string& out) {
  // minute is shared across all calls of one build and grows before each record, so start times
  // never go back.
  minute += 5 + r.Below(120);
  AppendU16(out, static_cast<uint16_t>(1 + r.Below(60)));
  AppendU32(out, minute);
  // Durations are multiples of 5 minutes.
  AppendU16(out, static_cast<uint16_t>(5 * (1 + r.Below(36))));
  out.push_back(static_cast<char>(r.Below(24)));
  // The high bit of the flag byte is set only when Below(4) yields 0.
  out.push_back(static_cast<char>(r.Below(4) == 0 ? 0x81 : 0x01));
  // Each reference is a high part times 0x10000 plus a low part. For example, high 3 and low 7
  // give 0x00030007.
  for (int i = 0; i < 3; ++i) AppendU32(out, 0x00010000u * (1 + r.Below(1310)) + 1 + r.Below(400));
  out.append(8, '\0');
}

void AppendRandomBytes(Random& r, std::string& out) {
  uint32_t n = 16 + r.Below(240);
  for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<char>(r.Next() & 0xFF));
}

std::string BuildCorpus() {
  const auto titles = ToCp1251(kTitles);
  const auto words = ToCp1251(kWords);
  const auto credits = ToCp1251(kCredits);
  Random r(0x7A17u);
  uint32_t minute = 28'000'000;  // minutes since 1970: early 2023
  std::string out;
  // The extra room absorbs the last piece, which may run past kCorpusBytes before the loop sees
  // the size.
  out.reserve(kCorpusBytes + 4096);
  while (out.size() < kCorpusBytes) {
    // Picks below 50 give text, 50 to 91 give a record run, and the rest give random bytes.
    uint32_t pick = r.Below(100);
    if (pick < 50) {
      AppendProgrammeText(r, titles, words, credits, out);
    } else if (pick < 92) {
      // Schedule records come in runs, as a day's listing of one channel.
      uint32_t n = 4 + r.Below(20);
      for (uint32_t i = 0; i < n; ++i) AppendScheduleRecord(r, minute, out);
    } else {
      AppendRandomBytes(r, out);
    }
  }
  // Trims the overshoot so the result is exactly kCorpusBytes long.
  out.resize(kCorpusBytes);
  return out;
}

}  // namespace

const std::string& MixedCorpus() {
  // A function-local static is built once, even under concurrent first calls, and every later call
  // returns the same string.
  static const std::string corpus = BuildCorpus();
  return corpus;
}

}  // namespace zlt::bench
