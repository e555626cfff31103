#pragma once
// The editor's --screenshots run: the window before a file is opened, each
// of the thirteen section pages of a file, a section the file lacks, the
// about box and the editor's messages, as PNG files in a folder.

#include <QString>

namespace zlt::lang_editor {

// Works on a copy of `file` (nothing is written to it). Returns the number
// of pictures that could not be written (0 on success).
int TakeScreenshots(const QString& program_folder, const QString& file, const QString& folder);

}  // namespace zlt::lang_editor
