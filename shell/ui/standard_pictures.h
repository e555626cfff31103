#pragma once
// The guide's standard pictures, drawn by the program itself (a skin file
// replaces them later):
//
//   type pictures (16 x 16), by index:
//     0..14   the genres, in colour          16..30  the same in grey
//     15      the favourites star            31      the star in grey
//     32, 33  empty
//     34      the reminder bell
//     35, 36  the favourites filter button, raised and pressed
//   general pictures (16 x 16): 0 a closed section, 1 an open section,
//     2..4 the page tabs (week, now showing, search)
//
// Made once per process on first use; safe only on the interface thread.

#include <QPixmap>

namespace zlt::ui {

inline constexpr int kTypePictures = 37;
inline constexpr int kGreyOffset = 16;
inline constexpr int kFavouritePicture = 15;
inline constexpr int kReminderPicture = 34;
inline constexpr int kFavouriteButtonRaised = 35;
inline constexpr int kFavouriteButtonPressed = 36;

inline constexpr int kSectionClosedPicture = 0;
inline constexpr int kSectionOpenPicture = 1;
inline constexpr int kFirstTabPicture = 2;

// The main menu's pictures (16 x 16), one per command.
enum class MenuPicture {
  kUpdate, kAccount, kNews, kPrint, kTray, kExit, kSetup, kManager, kDelete, kTips, kHelp, kSite, kSupport, kAbout,
};

const QPixmap& TypePicture(int index);     // an empty pixmap outside 0..36
const QPixmap& MenuPictureOf(MenuPicture picture);
const QPixmap& GeneralPicture(int index);  // an empty pixmap outside 0..4
// The program's icon (window, tray, taskbar) at `size` pixels.
QPixmap ProgramPicture(int size);

}  // namespace zlt::ui
