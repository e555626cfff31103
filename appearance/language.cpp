#include "appearance/language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/cp1251.h"

namespace zlt::lang {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool LinesWithinBound(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) eol = text.size();
    if (eol - start > kMaxLineBytes) return false;
    start = eol + 1;
  }
  return true;
}

// Windows-1251 Russian text is practically never well-formed UTF-8 (its
// letters are lead bytes followed by more letters, not by continuation
// bytes), so a file that is well-formed UTF-8 and not plain ASCII was
// saved as UTF-8.
bool LooksUtf8(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  return !ascii && IsUtf8(text);
}

std::string Decimal(int n) {
  char buf[16];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

}  // namespace

ReadResult ParseLanguageText(std::string_view text, IniFile& file) {
  file = IniFile();
  if (text.size() > kMaxFileBytes || !LinesWithinBound(text)) return ReadResult::kRefused;
  const bool marked = text.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  if (marked) text.remove_prefix(kUtf8Mark.size());
  if (marked || LooksUtf8(text)) {
    file = IniFile::Parse(Utf8ToCp1251(text));
  } else {
    file = IniFile::Parse(text);
  }
  return ReadResult::kOk;
}

ReadResult ReadLanguageFile(const std::string& path, IniFile& file) {
  file = IniFile();
  // O_NONBLOCK: a FIFO at `path` must not hang the open; it is no regular
  // file and is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadResult::kUnreadable;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kUnreadable;
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return ReadResult::kRefused;
  }
  // The size may change under us: never read past the bound plus one byte.
  std::string text;
  bool ok = true;
  while (text.size() <= kMaxFileBytes) {
    char buf[16384];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return ReadResult::kUnreadable;
  return ParseLanguageText(text, file);
}

Language::Language() = default;

Language::Language(const IniFile& file) : number_(file.ReadInteger(kInfoSection, kInfoLangId, kBuiltInNumber)) {
  texts_.reserve(kTextCount);
  for (int i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    const std::string_view section = SectionName(SectionOf(id));
    const std::string& key = BuiltInText(id);
    texts_.push_back(file.ValueExists(section, key) ? file.ReadString(section, key, "") : key);
  }
}

Language Language::FromFile(const std::string& path) {
  IniFile file;
  if (ReadLanguageFile(path, file) != ReadResult::kOk) return Language();
  return Language(file);
}

const std::string& Language::Text(TextId id) const {
  return texts_.empty() ? BuiltInText(id) : texts_[id];
}

std::array<std::string, 7> Language::PrintDayNames() const {
  std::array<std::string, 7> days;
  std::string_view rest = Text(kPrintDays);
  for (int i = 0; i < 6; ++i) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) continue;
    days[i] = rest.substr(0, slash);
    rest.remove_prefix(slash + 1);
  }
  days[6] = rest;
  return days;
}

IniFile BuiltInLanguageFile() {
  IniFile file;
  file.WriteString(kInfoSection, kInfoApplication, kApplicationName);
  file.WriteString(kInfoSection, kInfoLanguage, Utf8ToCp1251("Русский"));
  file.WriteInteger(kInfoSection, kInfoLangId, kBuiltInNumber);
  for (const char* key : {kInfoAuthor, kInfoSite, kInfoEMail}) file.WriteString(kInfoSection, key, "");
  for (Section section : FileSectionOrder()) {
    for (TextId id : SectionTexts(section)) {
      // A text that occurs twice in a section is written once (the second
      // write finds the first line and sets the same value).
      file.WriteString(SectionName(section), BuiltInText(id), BuiltInText(id));
    }
  }
  return file;
}

std::array<std::string, 2> HelpFileNames(int number) {
  return {"Zeltravia_VEDE_" + Decimal(number) + ".chm", "Zeltravia_VEDE.chm"};
}

std::array<std::string, 2> TipsFileNames(int number) {
  return {"zeltravia_" + Decimal(number) + ".tip", "zeltravia.tip"};
}

}  // namespace zlt::lang
