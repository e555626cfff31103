#pragma once
// The template TV database compiled into the programs (library
// zlt_tvtemplate): the guide's schema and signature with a small sample
// schedule. A new "tvbase.zlt" starts as a copy of it.

#include <string>
#include <string_view>

namespace zlt {

// The file's bytes.
std::string_view TvTemplateImage();

// Writes the template to `path`. Without `overwrite` an existing file is
// left alone and the call raises std::runtime_error "<path>: file exists";
// with it the file is replaced whole (written beside it, then renamed).
// Other failures raise std::runtime_error with the system's reason.
void WriteTvTemplate(const std::string& path, bool overwrite);

}  // namespace zlt
