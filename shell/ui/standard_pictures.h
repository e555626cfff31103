#pragma once
// The guide's standard pictures, drawn by the program itself (a skin file
// replaces them later):
//
//   type pictures (16 x 16), by index:
//     0..14   the genres, in colour          16..30  the same in grey
//     15      the favourites star            31      the star in grey
//     32      mark all types (a tick)   33      clear all types (a cross)
//     34      the reminder bell
//     35, 36  the favourites filter button, raised and pressed
//   general pictures (16 x 16): 0 a closed section, 1 an open section,
//     2..4 the page tabs (week, now showing, search)
//
// A skin file replaces the type and menu pictures and adds the tab pieces
// (SetSkinPictures); the functions below then return the skin's.
//
// Made once per process on first use; safe only on the interface thread.

#include <QImage>
#include <QPixmap>
#include <vector>

namespace zlt::ui {

inline constexpr int kTypePictures = 37;
inline constexpr int kGreyOffset = 16;
inline constexpr int kFavouritePicture = 15;
inline constexpr int kMarkAllPicture = 32;
inline constexpr int kClearAllPicture = 33;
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

const QPixmap& TypePicture(int index);     // an empty pixmap outside 0..36 (or the skin's count)
const QPixmap& MenuPictureOf(MenuPicture picture);
const QPixmap& GeneralPicture(int index);  // an empty pixmap outside 0..4
// A menu picture's place in a skin's menu strip (19 icons): 0 a group,
// 1 all channels, 2.. the commands, 16..18 unused.
int MenuStripIndex(MenuPicture picture);

// A skin's pictures; an empty list keeps the standard pictures of its kind.
// tab_pieces: 8 frames, 0..3 the inactive tab's left piece, middle, right
// piece and the last tab's right piece, 4..7 the same of the active tab.
struct SkinPictures {
  std::vector<QPixmap> menu;
  std::vector<QPixmap> types;
  std::vector<QPixmap> tab_pieces;
};
void SetSkinPictures(SkinPictures pictures);
// The skin's tab pieces; empty without a skin that has them.
const std::vector<QPixmap>& TabPieces();

// The standard pictures as skin strips (what a skin file starts from):
// the menu strip 304 x 16, the type strip 608 x 16 (38 icons), the tab
// pieces 8 frames of 16 x 23 in the given colours. Edges are blended over
// `background`; clear pixels are `transparent`, the colour a skin reader
// keys out (also set at the strip's key pixel).
QImage StandardMenuStrip(const QColor& background, const QColor& transparent);
QImage StandardTypeStrip(const QColor& background, const QColor& transparent);
QImage TabPiecesStrip(const QColor& fill, const QColor& active_fill, const QColor& frame, const QColor& transparent);

// The program's icon (window, tray, taskbar) at `size` pixels.
QPixmap ProgramPicture(int size);

}  // namespace zlt::ui
