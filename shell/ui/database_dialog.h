#pragma once
// The database-not-found dialog (TBaseForm): says why the guide's database
// could not be opened and lets the user name another folder (typed or
// browsed), or write the empty database the program carries into the
// folder ("Создать пустую базу", which overwrites a "tvbase.zlt" there and
// ends the dialog with OK; a failed write keeps the dialog open with its
// message). OK ends with the folder in the path field; "Отмена" cancels.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;

namespace zlt::ui {

class DatabaseDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Reason { kMissing, kUnusable };

  // `write_template` writes the empty database to a path (raises on
  // failure, as AppCore::CreateTvFile).
  DatabaseDialog(QWidget* parent, std::function<void(const std::string& path)> write_template);

  void Prepare(Reason reason, const QString& folder);
  QString folder() const;

  // Test seam: the file the browse button would pick (empty: ask).
  static void SetNextBrowsedFile(const QString& file);

 private:
  void Browse();
  void CreateEmpty();

  std::function<void(const std::string&)> write_template_;
  QLabel* message_;
  QLineEdit* path_;
};

}  // namespace zlt::ui
