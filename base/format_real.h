#pragma once
// Reals as text, the same in every locale. The C library's printf follows
// the process's C locale (a decimal comma under ru_RU), which a program
// with a user interface takes from the environment; the texts the system
// stores, compares and prints must not change with it.
//
// FormatReal gives the text printf's "%.<precision>g" gives in the "C"
// locale: `precision` significant digits (0 counts as 1); the exponent
// form ("1.5e+20", at least two exponent digits) when the decimal exponent
// is below -4 or not below `precision`, else the positional form; trailing
// zeros and a trailing point dropped; "inf", "-inf", "nan" and "-nan" (the
// sign bit of a NaN is kept). `upper_case` gives "%G": 'E', "INF", "NAN".

#include <string>

namespace zlt {

std::string FormatReal(double value, int precision, bool upper_case = false);

}  // namespace zlt
