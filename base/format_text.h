#pragma once
// Format("… %s …", …): the patterns of the guide's messages, plain
// substitution in order. Each "%s" takes the next argument (nothing once
// they run out), "%%" gives "%", every other character is copied. Bytes
// pass through untouched, so Windows-1251 patterns and arguments stay so.

#include <initializer_list>
#include <string>
#include <string_view>

namespace zlt {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace zlt
