/*
 * Implements the shared test helpers: pointing the XDG folders away, listing a list's item states,
 * writing files into a guide's folder, and making and starting a guide. StartGuide parses the time
 * before building anything, so a bad time string returns false and leaves `guide` as it was.
 * StartGuideUnattended wraps StartGuide in a pass-through answerer.
 */
#include "shell/ui/tests/guide_fixture.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/ui/modal.h"

namespace zlt::ui::testing {

void UseTemporaryXdgHomes(const QString& prefix) {
  // Must run before the guide reads these variables; the language test calls it from initTestCase.
  qputenv("XDG_CONFIG_HOME", QDir::temp().filePath(prefix + QStringLiteral("-config")).toUtf8());
  qputenv("XDG_DATA_HOME", QDir::temp().filePath(prefix + QStringLiteral("-data")).toUtf8());
}

QStringList ListStates(QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i)
    out << list.item(i)->text() + " " + ((list.item(i)->flags() & Qt::ItemIsEnabled) ? "e" : "d") +
               (list.item(i)->checkState() == Qt::Checked ? "+" : "-");
  return out;
}

std::string GuideFolder::Folder() const { return (path() + '/').toStdString(); }

bool GuideFolder::WriteFile(const QString& name, const QByteArray& bytes) const {
  const QString file_path = filePath(name);
  // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
  // fails here.
  if (!QDir().mkpath(QFileInfo(file_path).path())) return false;
  QFile file(file_path);
  // A short write counts as failure.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool GuideFolder::WriteSettings(const QString& text) const {
  return WriteFile(QStringLiteral("Zeltravia.ini"), QByteArray::fromStdString(Utf8ToCp1251(text.toStdString())));
}

void GuideFolder::WriteDatabase() const {
  AppCore::CreateTvFile(filePath(QStringLiteral("tvbase.zlt")).toStdString(), true);
}

bool StartGuide(std::unique_ptr<Guide>& guide, const std::string& folder, const char* now, GuideOptions options) {
  TDateTime time = 0;
  if (!TryParseDateToMinute(now, time)) return false;
  options.folder = folder;
  options.now = time;
  guide = std::make_unique<Guide>(options, folder);
  return guide->Start();
}

bool StartGuideUnattended(std::unique_ptr<Guide>& guide, const std::string& folder, const char* now) {
  // The answerer closes each dialog with the result it already has, so an unexpected start dialog
  // cannot block the test; it is removed whatever the start returned.
  SetModalAnswerer([](QDialog& dialog) { return dialog.result(); });
  const bool started = StartGuide(guide, folder, now);
  SetModalAnswerer({});
  return started;
}

}  // namespace zlt::ui::testing
