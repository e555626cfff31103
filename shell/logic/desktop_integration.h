#pragma once
// What the guide registers with the desktop, as freedesktop.org entries in
// the user's folders:
//   autorun    $XDG_CONFIG_HOME/autostart/zeltravia-vure.desktop, whose
//              Name is "Zeltavia VURE" and whose Exec starts the guide;
//   file type  a MIME package $XDG_DATA_HOME/mime/packages/zeltravia-vure.xml
//              for "*.zlt_l" (type "application/x-zeltravia-update",
//              comment name + " file") and an application entry
//              $XDG_DATA_HOME/applications/zeltravia-vure.desktop whose Exec
//              is the program with "%f", so opening an update file starts
//              the guide with the file as its first argument.
// The program path goes into Exec quoted by the desktop-entry rules, so a
// path with blanks, quotes or '%' names that very file. Entries are written
// through a temporary file and a rename; missing folders are made. Every
// failure is ignored (false); nothing throws. Unset (or relative) XDG
// variables fall back to $HOME/.config and $HOME/.local/share.
//
// Texts (`name`) are Windows-1251 and go into the files as UTF-8; paths
// (`program`, `icon`) are file names as the system gives them and go in
// byte for byte.

#include <string>

namespace zlt {

struct XdgFolders {
  std::string config_home;  // no trailing '/'
  std::string data_home;    // no trailing '/'
  static XdgFolders FromEnvironment();
};

// The Exec value that runs `program` (followed by `args`, given as they
// must appear, such as "%f"): `program` quoted when it holds a reserved
// character, '"' '`' '$' '\' escaped inside the quotes, '%' doubled, and
// then the entry's string escapes (a backslash doubled, "\n" "\t" "\r").
std::string DesktopExec(const std::string& program, const std::string& args);

// True when the autostart entry exists and is not switched off (Hidden=true
// or X-GNOME-Autostart-enabled=false, as a desktop's startup settings write
// into the user's copy).
bool IsAutorun(const XdgFolders& xdg);
// On writes the autostart entry for `program`; off removes it (true when
// there was none, or no folder it could be in).
bool SetAutorun(const XdgFolders& xdg, bool on, const std::string& program);

// Writes the MIME package and the application entry for `program`;
// `extension` with or without its '.', `icon` a path or an icon name (no
// Icon key when empty). The desktop reads the package once
// update-mime-database has run over $XDG_DATA_HOME/mime, which is the
// caller's to start.
bool RegisterFileType(const XdgFolders& xdg, const std::string& extension,
                      const std::string& name, const std::string& program,
                      const std::string& icon);

}  // namespace zlt
