#pragma once
// --screenshots: the main window on each of its pages, written as
// ZeltraviaVEDE-PanelTV.png, ZeltraviaVEDE-PanelNow.png and
// ZeltraviaVEDE-PanelSearch.png into the screenshot folder, the search page
// with the results for "фильм" (ZeltraviaVEDE-PanelSearch-Results.png) and
// a reminder popup (TAlarmForm.png); the page shown before is shown again
// afterwards.

namespace zlt::ui {

class MainWindow;

void CaptureMainWindowPages(MainWindow& window);

}  // namespace zlt::ui
