#pragma once
// The editor's starting pictures: the guide's standard pictures as BMP file
// images, made by the build (zlt_skin_maker writes standard_strips.cpp).

namespace zlt::editor {

extern const unsigned char kStandardMenuBmp[];
extern const unsigned kStandardMenuBmp_size;
extern const unsigned char kStandardTypesBmp[];
extern const unsigned kStandardTypesBmp_size;
extern const unsigned char kStandardPagesBmp[];
extern const unsigned kStandardPagesBmp_size;

}  // namespace zlt::editor
