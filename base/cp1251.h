#pragma once
// Windows-1251 text. Below the user interface every text is a std::string of
// Windows-1251 bytes: that is what the stored records hold and what the
// query language compares. UTF-8 appears only at the edges (the screen, the
// terminal, source literals in tests), and crosses over through these.

#include <string>
#include <string_view>

namespace zlt {

// Every byte becomes one character. 0x98 has no character in Windows-1251;
// it becomes U+FFFD, so that a stray byte stays visible and the character
// count is kept.
std::string Cp1251ToUtf8(std::string_view cp1251);

// Characters without a Windows-1251 code become `replacement`. So does each
// malformed UTF-8 sequence (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, anything above U+10FFFF): the longest
// prefix that could still have begun a valid sequence is replaced as a
// whole, and decoding resumes at the next byte.
std::string Utf8ToCp1251(std::string_view utf8, char replacement = '?');

// Whether `text` is well-formed UTF-8 by the rules above (ASCII is).
bool IsUtf8(std::string_view text);

// Case mapping of single Windows-1251 bytes: Latin a-z, Russian а-я and ё,
// and the other Cyrillic pairs of the code page (ђ ѓ љ њ ќ ћ џ ў ј ґ є ї і ѕ).
// Every other byte, and any letter without a pair in the code page (µ), is
// returned unchanged.
unsigned char UpperCp1251(unsigned char c);
unsigned char LowerCp1251(unsigned char c);

std::string UpperCase(std::string_view cp1251);
// UpperCase into `out`, whose storage is reused.
void UpperCaseInto(std::string_view cp1251, std::string& out);
std::string LowerCase(std::string_view cp1251);

// Equal after folding both sides to upper case.
bool SameTextCp1251(std::string_view a, std::string_view b);

}  // namespace zlt
