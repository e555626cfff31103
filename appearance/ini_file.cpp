#include "appearance/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>

#include "base/cp1251.h"
#include "base/parse.h"

namespace zlt {

namespace {

std::string Decimal(long long n) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A value is one line: a line break would end it on reading.
std::string_view FirstLine(std::string_view value) {
  return value.substr(0, value.find_first_of("\r\n"));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// The folder holding `path` ("." for a bare name), for the temporary file
// and the fsync that makes the rename durable.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a fresh temporary file next to `path`. O_EXCL makes the name ours
// alone; the mode 0644 goes through the umask as for any new file.
int CreateTemporary(const std::string& path, std::string& tmp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = path + "." + Decimal(::getpid()) + "-" + Decimal(attempt) + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  bool in_section = false;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    Line line;
    const std::string_view t = Trim(raw);
    const size_t close = t.find(']');
    const size_t eq = t.find('=');
    if (!t.empty() && t.front() == '[' && close != std::string_view::npos) {
      // Whatever follows the closing bracket is not kept: the line is
      // written back as "[name]".
      line.kind = Line::kSection;
      line.text = Trim(t.substr(1, close - 1));
      in_section = true;
    } else if (in_section && eq != std::string_view::npos && t.front() != ';' &&
               !Trim(t.substr(0, eq)).empty()) {
      line.kind = Line::kKey;
      line.text = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
    } else {
      line.text = raw;
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

bool IniFile::Load(const std::string& path) {
  lines_.clear();
  // O_NONBLOCK so that a FIFO at `path` cannot hang the open; it is refused
  // below as not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok) {
    char buf[16384];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(fd);
  if (!ok) return false;
  *this = Parse(text);
  return true;
}

bool IniFile::Save(const std::string& path) const {
  // The new file takes the old one's permissions, writable by its owner so
  // that the next Save (and the user's editor) can replace it.
  struct stat old;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return false;

  std::string tmp;
  const int fd = CreateTemporary(path, tmp);
  if (fd < 0) return false;
  bool ok = true;
  if (existed) ok = ::fchmod(fd, (old.st_mode & 07777) | S_IWUSR) == 0;
  ok = ok && WriteAll(fd, Text()) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's fsync. The file is
  // in place already, so a failure here is not reported.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string IniFile::Text() const {
  std::string out;
  for (const Line& line : lines_) {
    switch (line.kind) {
      case Line::kSection: out += '[' + line.text + ']'; break;
      case Line::kKey: out += line.text + '=' + line.value; break;
      case Line::kOther: out += line.text; break;
    }
    out += "\r\n";
  }
  return out;
}

long IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && SameTextCp1251(lines_[i].text, Trim(section))) return long(i);
  return -1;
}

long IniFile::SectionEnd(long at) const {
  long i = at + 1;
  while (i < long(lines_.size()) && lines_[size_t(i)].kind != Line::kSection) ++i;
  return i;
}

long IniFile::FindKey(long at, std::string_view key) const {
  const long end = SectionEnd(at);
  for (long i = at + 1; i < end; ++i) {
    const Line& line = lines_[size_t(i)];
    if (line.kind == Line::kKey && SameTextCp1251(line.text, Trim(key))) return i;
  }
  return -1;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  const long at = FindSection(section);
  return at >= 0 && FindKey(at, key) >= 0;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && FindSection(lines_[i].text) == long(i)) out.push_back(lines_[i].text);
  return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> out;
  const long at = FindSection(section);
  if (at < 0) return out;
  const long end = SectionEnd(at);
  for (long i = at + 1; i < end; ++i) {
    const Line& line = lines_[size_t(i)];
    if (line.kind == Line::kKey && FindKey(at, line.text) == i) out.push_back(line.text);
  }
  return out;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const long at = FindSection(section);
  const long k = at >= 0 ? FindKey(at, key) : -1;
  return std::string(k >= 0 ? std::string_view(lines_[size_t(k)].value) : def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  int value = def;
  if (!ParseInteger(Trim(ReadString(section, key, "")), INT_MIN, INT_MAX, value)) return def;
  return value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  int value = 0;
  if (!ParseInteger(Trim(ReadString(section, key, "")), INT_MIN, INT_MAX, value)) return def;
  return value != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view v = FirstLine(value);
  long at = FindSection(section);
  if (at < 0) {
    lines_.push_back(Line{Line::kSection, std::string(Trim(section)), {}});
    lines_.push_back(Line{Line::kKey, std::string(Trim(key)), std::string(v)});
    return;
  }
  const long k = FindKey(at, key);
  if (k >= 0) {
    lines_[size_t(k)].value = v;
    return;
  }
  // After the section's last key line, so that comments and blank lines
  // closing the section stay where they are.
  long after = at;
  const long end = SectionEnd(at);
  for (long i = at + 1; i < end; ++i)
    if (lines_[size_t(i)].kind == Line::kKey) after = i;
  lines_.insert(lines_.begin() + after + 1, Line{Line::kKey, std::string(Trim(key)), std::string(v)});
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, Decimal(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section) {
  for (long at = FindSection(section); at >= 0; at = FindSection(section))
    lines_.erase(lines_.begin() + at, lines_.begin() + SectionEnd(at));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const long at = FindSection(section);
  if (at < 0) return;
  for (long k = FindKey(at, key); k >= 0; k = FindKey(at, key)) lines_.erase(lines_.begin() + k);
}

}  // namespace zlt
