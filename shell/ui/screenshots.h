#pragma once
// --screenshots: the main window on each of its pages, written as
// ZeltraviaVEDE-PanelTV.png, ZeltraviaVEDE-PanelNow.png and
// ZeltraviaVEDE-PanelSearch.png into the screenshot folder, the search page
// with the results for "фильм" (ZeltraviaVEDE-PanelSearch-Results.png) and
// a reminder popup (TAlarmForm.png); the page shown before is shown again
// afterwards. With plug-ins: the "Плагины" menu (MenuPlugin.png) and the
// first plug-in's window under its objectName, over a few reminders set for
// the picture and taken off again. Then the small windows, captured as they
// open: the yes/no question, the name entry, the channel information, the
// tips, the about box, the channel manager and the print dialog. Last the
// update wizard's pages (TUpdateForm_<page>.png) and the removal dialog
// (TDeleteForm.png, TDeleteForm-Deleting.png, TDeleteForm-Compacting.png),
// staged with sample content: nothing is downloaded, imported or deleted.

namespace zlt::ui {

class MainWindow;

void CaptureMainWindowPages(MainWindow& window);

}  // namespace zlt::ui
