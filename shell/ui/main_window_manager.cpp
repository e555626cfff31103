// "Менеджер каналов" (the "Настройки" menu and the channel panel's menu):
// the channel manager runs inside one database transaction, which OK
// commits and anything else aborts.

#include <QUrl>
#include <exception>
#include <memory>

#include "engine/d_transaction.h"
#include "shell/ui/channel_manager_dialog.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/message_box.h"
#include "shell/ui/modal.h"
#include "shell/ui/text.h"
#include "tvdata/tv_base.h"

namespace zlt::ui {

void MainWindow::OpenChannelManager() {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr) return;
  // The channel panel's selection, as the settings keep it: the reload
  // after OK opens the panel there again.
  GuideSettings& settings = guide_.settings();
  {
    GuideSettings now = settings;
    CollectSettings(now);
    settings.last_group = now.last_group;
    settings.last_channel = now.last_channel;
  }
  // Only one transaction object per database: none is made while another
  // (an import's) is still alive.
  const std::shared_ptr<d_Transaction> transaction = tv->NewTransaction();
  if (!transaction) return;
  try {
    transaction->Begin();
  } catch (const std::exception& e) {
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
    return;
  }

  bool committed = false;
  {
    // The manager's own help topic, when the guide has it.
    const std::string topic = guide_.folders().Find("help", "Manager.html");
    std::function<void()> help;
    if (!topic.empty())
      help = [this, topic] { guide_.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(topic))); };
    ChannelManagerDialog dialog(this, *tv, colours_, help);
    const bool ok = RunModal(dialog) == QDialog::Accepted;
    try {
      if (ok) {
        transaction->Commit();
        committed = true;
        if (tv->IsModified()) tv->Save();
      } else {
        transaction->Abort();
      }
    } catch (const std::exception& e) {
      ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
    }
  }
  if (committed) LoadingClick();
}

}  // namespace zlt::ui
