/*
 * zlt_plugin.h: the plug-in interface of Zeltravia VURE, version 1.
 *
 * A plug-in is an ELF shared object named <name>.plg in a "Plugins" folder
 * of the guide (beside the program, in the user's data folder, or in the
 * install's share/zeltravia-vure/). It exports two functions with C
 * linkage, PluginInfo and Execute, and calls back into the guide through
 * the nineteen functions declared below, which the guide's program file
 * exports. This header is the whole contract: plain C, no other header of
 * the guide, no Qt (though Execute hands a Qt widget over, see below).
 *
 * Life of a plug-in:
 *   - at start the guide loads every library, calls PluginInfo, makes a menu
 *     item and a tool-bar button for it, and unloads it again (with
 *     AutoStart set it is activated right away);
 *   - activated (menu item or button), the guide loads the library and calls
 *     Execute, which returns the plug-in's window; the guide shows it;
 *   - when the window closes the guide destroys it (later, from its event
 *     loop, never inside the close) and unloads the library once the last
 *     window of the plug-in is gone. Leave nothing behind that outlives your
 *     windows: no timers, threads or objects without a parent window, no
 *     registered Qt meta types.
 *
 * Binary rules:
 *   - all functions use the platform's C calling convention;
 *   - the records below are packed (no padding); a pointer field is as wide
 *     as a pointer (8 bytes on 64-bit systems, 4 on 32-bit ones); numbers
 *     are in the machine's byte order (little-endian on every system the
 *     guide runs on). Some fields are therefore not aligned: read them by
 *     value (into a variable of their type) before handing them to
 *     anything that takes a reference (C++ containers, std::max ...);
 *   - texts are zero-terminated Windows-1251 (CP1251);
 *   - a date-time is a double: days since 30.12.1899 00:00, the fraction
 *     the time of day (zltDateTimeToSeconds converts);
 *   - colours are 0x00BBGGRR;
 *   - identifiers are the guide database's 32-bit object identifiers; 0 is
 *     none;
 *   - everything runs on the guide's interface thread: call the functions
 *     from it only, never from a thread of your own.
 *
 * Memory: everything handed across is allocated with the C library's
 * malloc and released with its free (the guide and its plug-ins share one
 * C library). A "text value" is a malloc'd zero-terminated text; whoever
 * holds one releases it. The release helpers at the end do it right.
 */
#ifndef ZLT_PLUGIN_H
#define ZLT_PLUGIN_H

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version this header describes; the guide takes plug-ins
 * whose PluginInfo reports this version or a lower one. */
#define ZLT_PLUGIN_VERSION 1

/* Marks the two entry points a plug-in exports. */
#if defined(__GNUC__) || defined(__clang__)
#define ZLT_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define ZLT_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
#define ZLT_PLUGIN_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define ZLT_PLUGIN_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* ------------------------------------------------------------------------
 * Keyboard shortcuts (zltPluginInfo.ShortCut): a key code in the low byte
 * and modifier bits above it; 0 is no shortcut. Key codes: 'A'..'Z' and
 * '0'..'9' as their ASCII codes, and the named keys below. */
#define ZLT_SC_SHIFT 0x2000
#define ZLT_SC_CTRL 0x4000
#define ZLT_SC_ALT 0x8000

#define ZLT_KEY_BACKSPACE 0x08
#define ZLT_KEY_TAB 0x09
#define ZLT_KEY_RETURN 0x0D
#define ZLT_KEY_ESCAPE 0x1B
#define ZLT_KEY_SPACE 0x20
#define ZLT_KEY_PAGE_UP 0x21
#define ZLT_KEY_PAGE_DOWN 0x22
#define ZLT_KEY_END 0x23
#define ZLT_KEY_HOME 0x24
#define ZLT_KEY_LEFT 0x25
#define ZLT_KEY_UP 0x26
#define ZLT_KEY_RIGHT 0x27
#define ZLT_KEY_DOWN 0x28
#define ZLT_KEY_INSERT 0x2D
#define ZLT_KEY_DELETE 0x2E
/* F1..F24: ZLT_KEY_F(1) .. ZLT_KEY_F(24). */
#define ZLT_KEY_F(n) (0x6F + (n))

#pragma pack(push, 1)

/* ------------------------------------------------------------------------
 * zltPluginInfo: what PluginInfo fills in. The guide hands a record of
 * zeroes. The texts stay the plug-in's (static texts are the usual way);
 * the guide copies them before it unloads the library.
 *
 *   offset (64-bit / 32-bit)  width  field
 *    0 /  0                   4      Version    ZLT_PLUGIN_VERSION or lower
 *    4 /  4                   P      Caption    the menu item's caption (the
 *                                               file name when null)
 *   12 /  8                   P      Text1      a further hint line, or null
 *   20 / 12                   P      Text2      a further hint line, or null
 *   28 / 16                   P      Text3      a further hint line, or null
 *   36 / 20                   P      Hint       the hint's first line (the
 *                                               caption when null)
 *   44 / 24                   1      AutoStart  non-zero: activate at start
 *   45 / 25                   2      ShortCut   the menu item's shortcut
 *   size 47 / 27              (P: the pointer width, 8 / 4)
 *
 * The button's hint is Hint (or Caption), then Text1, Text3 and Text2, each
 * on a line of its own, where they are not null. */
typedef struct zltPluginInfo {
  int32_t Version;
  const char *Caption;
  const char *Text1;
  const char *Text2;
  const char *Text3;
  const char *Hint;
  uint8_t AutoStart;
  uint16_t ShortCut;
} zltPluginInfo;

/* ------------------------------------------------------------------------
 * zltChannel: one channel or group entry (GetMainChannel, GetGroupChannel).
 * The record is the caller's; the two texts it points to are the guide's
 * and stay valid at least until the guide reloads its channel data (after
 * an update or the channel manager): copy them to keep them longer.
 *
 *   offset (64-bit / 32-bit)  width  field
 *    0 /  0                   4      Id         the channel or group entry
 *    4 /  4                   P      Name       the channel's service name
 *   12 /  8                   P      ShownName  the name the guide shows
 *   20 / 12                   4      Zone       the display zone, in half
 *                                               hours from GMT (6 = +03:00)
 *   24 / 16                   4      LogoId     the channel's logo, for
 *                                               GetChannelLogo
 *   size 28 / 20 */
typedef struct zltChannel {
  uint32_t Id;
  const char *Name;
  const char *ShownName;
  int32_t Zone;
  uint32_t LogoId;
} zltChannel;

/* ------------------------------------------------------------------------
 * zltCast: one reminder (GetAllAlarm). The record and its two text values
 * are the caller's: release them with zltFreeCast.
 *
 *   offset (64-bit / 32-bit)  width  field
 *    0 /  0                   8      DateBegin    programme start, shown in
 *                                                 the owner's zone
 *    8 /  8                   8      DateEnd      programme end, the same
 *   16 / 16                   P      Desc         the programme's text (a
 *                                                 text value)
 *   24 / 20                   P      ChannelName  the owner's name (a text
 *                                                 value)
 *   32 / 24                   1      Flag         the programme's stored
 *                                                 favourite mark
 *   33 / 25                   1      Genre        the programme's genre 0..14
 *   34 / 26                   4      PerId        the programme
 *   38 / 30                   4      PictureId    the programme's picture,
 *                                                 for GetCastPicture
 *   42 / 34                   4      OwnerId      the channel or group entry
 *                                                 the reminder was set
 *                                                 through
 *   46 / 38                   4      LogoId       that channel's logo
 *   size 50 / 42 */
typedef struct zltCast {
  double DateBegin;
  double DateEnd;
  char *Desc;
  char *ChannelName;
  uint8_t Flag;
  uint8_t Genre;
  uint32_t PerId;
  uint32_t PictureId;
  uint32_t OwnerId;
  uint32_t LogoId;
} zltCast;

#pragma pack(pop)

ZLT_PLUGIN_STATIC_ASSERT(sizeof(zltPluginInfo) == 7 + 5 * sizeof(void *), "zltPluginInfo must be packed");
ZLT_PLUGIN_STATIC_ASSERT(sizeof(zltChannel) == 12 + 2 * sizeof(void *), "zltChannel must be packed");
ZLT_PLUGIN_STATIC_ASSERT(sizeof(zltCast) == 34 + 2 * sizeof(void *), "zltCast must be packed");

/* ------------------------------------------------------------------------
 * zltList: an ordered list of pointers, grown with realloc. Items[0 ..
 * Count-1] are the entries; Capacity is how many Items has room for.
 *
 * A list of texts owns its texts (text values): emptying it releases them.
 * A list of records (zltChannel *, zltCast *) does not: records the guide
 * appends are the caller's, and when the guide empties a list of records
 * it only sets Count to 0. Release them first (zltFreeChannels,
 * zltFreeCasts) or keep them. A new list: zltNewList, or a zeroed
 * zltList of your own. */
typedef struct zltList {
  void **Items;
  int32_t Count;
  int32_t Capacity;
} zltList;

/* zltBitmap: a picture, Width x Height pixels, row by row from the top,
 * each pixel 0xAARRGGBB (not premultiplied; with Qt:
 * QImage((uchar *)Pixels, Width, Height, Width * 4, QImage::Format_ARGB32)).
 * Pixels is a malloc'd block or null (0 x 0). The guide replaces Pixels
 * (releasing the old block) when it draws into a bitmap. */
typedef struct zltBitmap {
  int32_t Width;
  int32_t Height;
  uint32_t *Pixels;
} zltBitmap;

/* zltRect: screen pixels; Right and Bottom lie just outside the area. */
typedef struct zltRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
} zltRect;

/* ------------------------------------------------------------------------
 * The plug-in's two entry points (define them in your library). */

/* Fills in the description record (see zltPluginInfo). May be called more
 * than once; each call gets a fresh record. */
ZLT_PLUGIN_EXPORT void PluginInfo(zltPluginInfo *info);

/* Starts the plug-in. `application_window` is the guide's main window, a
 * QWidget *. Returns the plug-in's window, a QWidget * made with the guide's
 * Qt (the Qt 6 shared libraries the guide runs on), or null when there is
 * none to show. The guide shows the window as a window of its own (a
 * parent, when given, keeps it above the guide) and takes it over: closing
 * it makes the guide destroy it; do not delete it yourself. The window's
 * own closeEvent still runs first and may refuse the close. */
ZLT_PLUGIN_EXPORT void *Execute(void *application_window);

/* The two entry points' types, as the guide looks them up by name. */
typedef void (*zltPluginInfoFunc)(zltPluginInfo *info);
typedef void *(*zltExecuteFunc)(void *application_window);

/* ------------------------------------------------------------------------
 * What the guide exports. With no database open every list comes back
 * empty and every picture 0 x 0. */

/* Empties *groups (a new list when *groups is null; nothing when groups is
 * null) and appends every group's name, in the user's order, as text
 * values. */
void GetAllGroup(zltList **groups);

/* Empties *channels as GetAllGroup does and appends one zltChannel per
 * channel, in the guide's order: Id the channel, Name its service name,
 * ShownName the user's name for it when set (else Name), Zone, LogoId. */
void GetMainChannel(zltList **channels);

/* Empties *channels as GetAllGroup does and appends, for every group named
 * exactly `group` (byte for byte; first group first when two share the
 * name), one zltChannel per entry in order: Id the entry, Name the service
 * name of its channel, ShownName the entry's name, Zone the entry's zone,
 * LogoId its channel's logo. No group of that name: an empty list. */
void GetGroupChannel(const char *group, zltList **channels);

/* Draws logo `logo_id` (zltChannel.LogoId, zltCast.LogoId) into *bitmap:
 * the bitmap takes the picture's size and pixels; 0 x 0 for an empty logo.
 * Nothing without a bitmap or a database. */
void GetChannelLogo(uint32_t logo_id, zltBitmap *bitmap);

/* The same for a programme's picture (zltCast.PictureId). */
void GetCastPicture(uint32_t picture_id, zltBitmap *bitmap);

/* The guide's main window on the screen, frame included. */
void GetZLTBoundsRect(zltRect *rect);

/* The font of the guide's main programme list: *name (a text value; the
 * one *name held before is released, so it must be null or a text value),
 * *size in points, *height as the negative character height in pixels,
 * *color. Any pointer may be null to skip that part. */
void GetTVFont(char **name, int32_t *size, int32_t *height, uint32_t *color);

/* The colours the guide's main window shows now (its skin's, else the
 * standard look's). */
uint32_t GetColorBackground(void); /* the programme area */
uint32_t GetColorPanels(void);     /* the channel panel's frames, fill */
uint32_t GetColorFrame(void);      /* the channel panel's frames, lines */
uint32_t GetColorSelected(void);   /* a selected programme (standard 0xF0CAA6) */
uint32_t GetColorTVNow(void);      /* a programme running now (0xFF0000) */
uint32_t GetColorTV(void);         /* the main programme list's background */
uint32_t GetColorTVOld(void);      /* a programme that is over (0x808080) */

/* Kept for plug-ins of older guides: each accepts its arguments and does
 * nothing. */
void GetCast(void *reserved1, void *reserved2, void *reserved3, void *reserved4);
void GetNow(void);
void GetCastDateTime(double date_time);
void SetAlarm(void);

/* Empties `casts` (as a list of records; nothing when null) and appends one
 * zltCast per reminder in the guide's order. A reminder whose channel,
 * group entry or programme is gone is left out. */
void GetAllAlarm(zltList *casts);

/* ------------------------------------------------------------------------
 * Helpers (inline; they call only the C library). */

/* A new empty list, or null when memory runs out. */
static inline zltList *zltNewList(void) { return (zltList *)calloc(1, sizeof(zltList)); }

/* Releases a list of texts: every text, the items and the list itself. */
static inline void zltFreeTexts(zltList *list) {
  int32_t i;
  if (list == NULL) return;
  for (i = 0; i < list->Count; ++i) free(list->Items[i]);
  free(list->Items);
  free(list);
}

/* Releases a list of zltChannel records: every record (not the texts it
 * points to, which are the guide's), the items and the list itself. */
static inline void zltFreeChannels(zltList *list) {
  int32_t i;
  if (list == NULL) return;
  for (i = 0; i < list->Count; ++i) free(list->Items[i]);
  free(list->Items);
  free(list);
}

/* Releases one zltCast with its two text values. */
static inline void zltFreeCast(zltCast *cast) {
  if (cast == NULL) return;
  free(cast->Desc);
  free(cast->ChannelName);
  free(cast);
}

/* Releases a list of zltCast records, each with its texts, the items and
 * the list itself. */
static inline void zltFreeCasts(zltList *list) {
  int32_t i;
  if (list == NULL) return;
  for (i = 0; i < list->Count; ++i) zltFreeCast((zltCast *)list->Items[i]);
  free(list->Items);
  free(list);
}

/* Releases a bitmap's pixels; the bitmap becomes 0 x 0 (the zltBitmap
 * itself is yours). */
static inline void zltFreeBitmapPixels(zltBitmap *bitmap) {
  if (bitmap == NULL) return;
  free(bitmap->Pixels);
  bitmap->Pixels = NULL;
  bitmap->Width = 0;
  bitmap->Height = 0;
}

/* A date-time as seconds since 01.01.1970 00:00 of the same wall-clock
 * reading (no zone is applied), rounded to the second. */
static inline int64_t zltDateTimeToSeconds(double date_time) {
  const double seconds = (date_time - 25569.0) * 86400.0;
  return (int64_t)(seconds < 0 ? seconds - 0.5 : seconds + 0.5);
}

#ifdef __cplusplus
}
#endif

#endif /* ZLT_PLUGIN_H */
