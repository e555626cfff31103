#pragma once
// The channel manager (TManageForm, caption "Zeltravia VURE - Менеджер
// каналов"): all channels (LBAll, several rows selectable), the groups
// (LBGr) and the current group's entries (LBCh, several rows selectable),
// each with its buttons and popup menu, "Справка" (LHelp), "OK" and
// "Отмена". The rules are shell/logic/channel_manager.h's; this window
// draws its lists, takes clicks, drags and menu commands and asks the
// questions (name entry, zone, yes/no) through RunModal.
//
// Every command writes to the database at once. The window opens no
// transaction itself: the caller runs it inside one and commits on OK
// (Accepted) or aborts on "Отмена", Esc or the close box (Rejected). "OK"
// is the default button. A database error of a command is shown in a
// message box and the lists show what was done before it.
//
// Dragging: rows of LBAll onto LBAll and of LBCh onto LBCh move the
// selection by the offset rule, rows of LBAll onto LBCh add entries there,
// a group onto another group moves it.
//
// The lists are built again on every showing. Interface thread only.

#include <QDialog>
#include <functional>
#include <memory>

#include "shell/logic/channel_manager.h"
#include "shell/ui/view_colours.h"

class QListView;
class QMenu;

namespace zlt::ui {

class ManagerRowsModel;

class ChannelManagerDialog : public QDialog {
  Q_OBJECT
 public:
  // `db` must stay open while the window lives. `help` opens the help
  // topic "Manager" (LHelp); empty: LHelp is greyed and does nothing.
  ChannelManagerDialog(QWidget* parent, TTVBase& db, const ViewColours& colours, std::function<void()> help = {});
  ~ChannelManagerDialog() override;

  const ChannelManager& manager() const { return manager_; }
  QListView* all() const { return views_[0]; }     // LBAll
  QListView* groups() const { return views_[1]; }  // LBGr
  QListView* entries() const { return views_[2]; } // LBCh

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum View { kAll, kGroups, kEntries };

  QWidget* BuildChannelsBox();
  QWidget* BuildGroupsBox();
  QWidget* BuildEntriesBox();
  QListView* MakeList(View view, const char* name, QWidget* parent);
  void BuildMenus();

  // Takes the views' selection and current rows into the manager, runs
  // `command` (a database error is shown) and shows the lists again.
  void Run(const std::function<void()>& command);
  void Pull();
  void Refresh();
  void GroupActivated(int row);
  void MenuRequested(View view, const QPoint& at);
  bool AcceptsDrop(View target, const QString& source, int row) const;
  void Drop(View target, const QString& source, int row);

  // The commands.
  void Hours(ManagerListId id);
  void RenameChannels();
  void RenameEntries();
  void DeleteChannels();
  void DeleteEntries();
  void CreateGroup();
  void RenameGroup();
  void DeleteGroup();

  ChannelManager manager_;
  ViewColours colours_;
  std::function<void()> help_;
  QListView* views_[3] = {};
  ManagerRowsModel* models_[3] = {};
  QMenu* menus_[3] = {};
  bool syncing_ = false;  // the lists are being set from the manager
};

}  // namespace zlt::ui
