/*
 * Ties a link to the main window's ActHelp action: it copies the action's enabled state now,
 * follows its changed signal and triggers the action on a click.
 */
#include "shell/ui/help_link.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "shell/ui/link_label.h"

namespace zlt::ui {

void FollowHelpCommand(LinkLabel& link, QWidget& main_window) {
  QAction* help = main_window.findChild<QAction*>(QStringLiteral("ActHelp"));
  link.setEnabled(help != nullptr && help->isEnabled());
  if (help == nullptr) return;
  QPointer<QAction> action(help);
  QObject::connect(help, &QAction::changed, &link, [&link, action] { link.setEnabled(action->isEnabled()); });
  // Checked again at click time, since the action may be gone or disabled.
  QObject::connect(&link, &LinkLabel::clicked, help, [action] {
    if (action && action->isEnabled()) action->trigger();
  });
}

}  // namespace zlt::ui
