#pragma once
// What the guide's widget tests share to run a guide in a temporary folder:
// the folder (a QTemporaryDir, removed with the object) with the settings
// file and the template database written into it, the user's XDG folders
// pointed away from the real ones, and the guide made and started at a
// fixed time. Failures are reported as return values, so the caller's
// QVERIFY names the test that failed.

#include <QByteArray>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>

#include "shell/logic/guide_options.h"
#include "shell/ui/guide.h"

namespace zlt::ui::testing {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at "<prefix>-config" and
// "<prefix>-data" in the system's temporary folder, so that the guide never
// reads or writes the user's own settings and desktop entries.
void UseTemporaryXdgHomes(const QString& prefix);

// The child of `parent` named `name`; a missing one ends the run (qFatal)
// with both names, since every later step would dereference it.
template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("%s has no %s", qPrintable(parent.objectName()), name);
  return child;
}

// Each entry of `list` as its text, a space, "e"/"d" (enabled or not) and
// "+"/"-" (checked or not).
QStringList ListStates(QListWidget& list);

// A guide's folder: a fresh temporary folder (check isValid()).
class GuideFolder : public QTemporaryDir {
 public:
  // The folder as the guide takes it: with the trailing separator.
  std::string Folder() const;
  // Writes `bytes` as the file `name` (relative; its folders are made).
  bool WriteFile(const QString& name, const QByteArray& bytes) const;
  // The settings file Zeltravia.ini from UTF-8 text, stored in CP1251.
  bool WriteSettings(const QString& text) const;
  // The template database (with its sample channels) as tvbase.zlt.
  void WriteDatabase() const;
};

// Makes a guide over `folder` in `guide`, with `options` (its folder and
// time replaced) at `now` ("dd.mm.yyyy hh:mm"), and starts it. Returns what
// Guide::Start did (false also for a time that does not parse). The start's
// dialogs go to the modal answerer in effect.
bool StartGuide(std::unique_ptr<Guide>& guide, const std::string& folder, const char* now,
                GuideOptions options = {});

// As StartGuide, with every dialog of the start closed with the result it
// has (none is expected); no answerer is installed afterwards.
bool StartGuideUnattended(std::unique_ptr<Guide>& guide, const std::string& folder, const char* now);

}  // namespace zlt::ui::testing
