#pragma once
// A dialog's "Справка" link follows the main window's help command (its
// action "ActHelp"): enabled only while that command is (the guide has a
// help file to open), drawn greyed otherwise, and a click runs the command.
// Without such an action the link stays disabled. Interface thread only.

class QWidget;

namespace zlt::ui {

class LinkLabel;

// `main_window`: the window holding the action (a dialog's parent window).
void FollowHelpCommand(LinkLabel& link, QWidget& main_window);

}  // namespace zlt::ui
