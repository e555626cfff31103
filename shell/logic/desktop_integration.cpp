/*
 * Writes and reads the per-user freedesktop files: an autostart entry under the XDG config folder,
 * and a shared-mime-info package plus an application entry under the XDG data folder that tie a
 * file extension to the program. XdgFolders::FromEnvironment resolves both folders, and the public
 * functions take them as a parameter. Every write goes through WriteFileAtomically. Text is
 * escaped for the desktop-entry or XML format before it is written.
 */
#include "shell/logic/desktop_integration.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/cp1251.h"
#include "shell/logic/program_folders.h"

namespace zlt {
namespace {

constexpr const char* kEntryName = "zeltravia-vure.desktop";
constexpr const char* kMimeType = "application/x-zeltravia-update";

std::string HomeFolder() {
  // A non-empty HOME wins; otherwise the password database entry of the real user is asked, with a
  // 16 KiB buffer for its strings.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd pw;
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// An XDG variable counts only when it holds an absolute path; else the
// fallback under the home folder.
std::string XdgVariable(const char* name, const char* fallback_under_home) {
  if (const char* value = std::getenv(name); value && value[0] == '/')
    return WithoutTrailingSlash(value);
  return WithoutTrailingSlash(HomeFolder() + fallback_under_home);
}

bool IsReservedInExec(char c) {
  // Any of these characters in the program path makes DesktopExec quote it.
  return std::string_view(" \t\n\r\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

// The escapes of a desktop-entry string value.
std::string EntryString(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");  // leading blanks are dropped
  return out;
}

std::string XmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Apostrophes are left as they are, which holds only because every attribute written here is
      // double-quoted.
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried, and a partial write continues from done. A zero return
    // counts as failure, so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// `text` as the whole content of `file`, through a temporary file beside it
// and a rename, so that a reader sees the old entry or the new one. The
// temporary name does not end in ".desktop" or ".xml": a desktop scanning
// the folder never takes a leftover for an entry.
bool WriteFileAtomically(const std::string& file, const std::string& text) {
  const size_t slash = file.rfind('/');
  // The parent folders are created first; a file with no folder part, or one directly under "/",
  // skips this.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(file.substr(0, slash))) return false;
  std::string temp = file + ".XXXXXX";
  // mkstemp replaces the XXXXXX in temp itself, which is why a writable buffer is passed.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // fchmod widens mkstemp's owner-only mode, and fsync puts the content on disk before the rename
  // makes it visible.
  bool ok = WriteAll(fd, text) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // close runs even when writing failed, so the descriptor is never left open.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  // The temporary file is removed on any failure, including a failed rename.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool ReadFile(const std::string& file, std::string* text) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Only a regular file is read. The loop ends at end of file, retries on EINTR and fails on any
  // other read error.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, size_t(n));
  }
  ::close(fd);
  return ok;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of `key` in the [Desktop Entry] group; empty when it is not there.
std::string EntryValue(const std::string& entry, std::string_view key) {
  bool in_group = false;
  size_t pos = 0;
  while (pos < entry.size()) {
    size_t end = entry.find('\n', pos);
    if (end == std::string::npos) end = entry.size();
    const std::string_view line = Trimmed(std::string_view(entry).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    // Only the first line whose whole key matches counts, so localized keys such as "Name[ru]" do
    // not match "Name"; the value is returned unescaped.
    if (in_group && eq != std::string_view::npos && Trimmed(line.substr(0, eq)) == key)
      return std::string(Trimmed(line.substr(eq + 1)));
  }
  return {};
}

std::string AutostartEntry(const XdgFolders& xdg) {
  return JoinPath(JoinPath(xdg.config_home, "autostart"), kEntryName);
}

}  // namespace

XdgFolders XdgFolders::FromEnvironment() {
  return XdgFolders{XdgVariable("XDG_CONFIG_HOME", "/.config"),
                    XdgVariable("XDG_DATA_HOME", "/.local/share")};
}

std::string DesktopExec(const std::string& program, const std::string& args) {
  // An empty path is quoted as "". Any path holding a reserved character is quoted too.
  bool quote = program.empty();
  for (char c : program) quote = quote || IsReservedInExec(c);
  std::string exec;
  if (quote) exec += '"';
  for (char c : program) {
    // Inside quotes, the characters the Exec rules treat specially get a backslash.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
    exec += c;
    if (c == '%') exec += '%';  // a lone '%' starts a field code
  }
  if (quote) exec += '"';
  // The quoted command is then escaped again as a string value, so a backslash in the path ends up
  // as four. Example: a\b becomes "a\\\\b".
  exec = EntryString(exec);
  // args are appended unescaped, so callers pass field codes such as %f as they are.
  if (!args.empty()) exec += ' ' + args;
  return exec;
}

bool IsAutorun(const XdgFolders& xdg) {
  std::string entry;
  // A missing or unreadable entry means autorun is off.
  if (!ReadFile(AutostartEntry(xdg), &entry)) return false;
  return EntryValue(entry, "Hidden") != "true" &&
         EntryValue(entry, "X-GNOME-Autostart-enabled") != "false";
}

bool SetAutorun(const XdgFolders& xdg, bool on, const std::string& program) {
  const std::string file = AutostartEntry(xdg);
  // Removing an entry that is already gone counts as success.
  if (!on) return ::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
  return WriteFileAtomically(file,
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Zeltavia VURE\n"
                             "Exec=" + DesktopExec(program, "") + "\n"
                             "Terminal=false\n");
}

bool RegisterFileType(const XdgFolders& xdg, const std::string& extension,
                      const std::string& name, const std::string& program,
                      const std::string& icon) {
  const std::string_view bare =
      std::string_view(extension).substr(!extension.empty() && extension[0] == '.' ? 1 : 0);
  if (bare.empty()) return false;
  // Both files are written as UTF-8, so the CP1251 name is converted once here.
  const std::string title = Cp1251ToUtf8(name);

  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + std::string(kMimeType) + "\">\n"
      "    <comment>" + XmlText(title + " file") + "</comment>\n"
      "    <glob pattern=\"" + XmlText("*." + std::string(bare)) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + EntryString(title) + "\n"
      "Exec=" + DesktopExec(program, "%f") + "\n";
  if (!icon.empty()) entry += "Icon=" + EntryString(icon) + "\n";
  entry += "MimeType=" + std::string(kMimeType) + ";\n"
           "Terminal=false\n";

  const std::string mime_file = JoinPath(xdg.data_home, "mime/packages/zeltravia-vure.xml");
  const std::string app_file = JoinPath(JoinPath(xdg.data_home, "applications"), kEntryName);
  // The MIME package is written first. If it fails, the application entry is not written; if the
  // entry fails, the package stays.
  return WriteFileAtomically(mime_file, package) && WriteFileAtomically(app_file, entry);
}

}  // namespace zlt
