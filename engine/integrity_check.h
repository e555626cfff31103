#pragma once
// The integrity check of a database: every problem found, one readable line
// each (naming OIDs as "(x,y)"); an empty list means the file is sound.
//
// What is checked (docs/DATABASE_FORMAT.md, docs/OBJECT_MODEL.md):
//   1. structure: each page header names its own page and carries no
//      transient mark; the header cell; the file is no shorter than the page
//      count; the statistics record; the free list (no loop, every entry a
//      free cell of the file, every free cell on it); every element's cell
//      chain (continuation cells of the file and of the element's type, no
//      cell in two chains or twice in one, exactly as many cells as the
//      stored length needs, compressed payloads that decode); element types;
//      continuation cells no chain reaches.
//   2. lists (type 7) and their nodes (type 8): header and node sizes, links
//      forward and backward, first and last, the stored count, every node in
//      one list only, elements that are live and fit the list's typing;
//      nodes no list reaches.
//   3. roots: the header's root list holds root entries (type 14) whose name
//      (a short string) and object are live elements.
//   4. application objects (type 9) against the stored schema description:
//      a class the schema defines, the class's record size, and every
//      member, list, reference, structure and expression attribute naming a
//      live element of a fitting type (and class).
// A live element is a first cell of a valid type other than free or
// deleted; a placeholder (type 20, an element created in another user's
// open transaction) is live and fits any type.
//
// Every walk is bounded by the number of cells in the file and every
// length, count and OID read from the file is checked before use. Memory:
// five bytes per cell of the file (a fifth of its size) besides the OIDs of
// the lists and application objects; a compressed payload is decoded once
// to check it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zlt {

class d_Database;

// Checks an open database as its file stands. The caller's user must have
// no transaction level open (its pending changes are not in the file; the
// answer is then that one line). Other users' placeholders are live
// elements; their pending changes are not seen. The kernel's exclusive lock
// is held for the duration, so other users of the file wait; a lock the
// caller already holds is kept. Nothing is written.
std::vector<std::string> CheckIntegrity(d_Database& db);

struct FileCheckOptions {
  // The database instance to open the file with (an application's own
  // subclass, for its factory); a plain d_Database when empty.
  std::function<std::unique_ptr<d_Database>()> make_database;
  // Checks of a layer above, run on the open database after the engine's
  // own; they append their lines to `problems`.
  std::function<void(d_Database& db, std::vector<std::string>& problems)> extra_checks;
};

// Opens the file without modifying it, checks it as CheckIntegrity does (then
// runs `options.extra_checks`) and closes it again.
//
// - The file is opened read-only: no statistics record is added, no trailing
//   reserved pages are cut, the file time stays.
// - When an undo file of a crashed session lies next to it (at least one
//   whole page image), the engine would roll the file back at its next
//   writable open. The original is then left alone: file and undo file are
//   copied into a private temporary folder, the copy is opened (rolled back
//   there) and checked, and the copy is removed. The answer describes the
//   database as every later open will see it; lines name the original path.
//   This needs free space for one copy of the file.
// - A file this process already has open is not opened again (joining it
//   would change the open file's options): the answer is one line, and the
//   caller checks through its open database instead.
// - A file that cannot be opened gives one line: the engine's message and
//   what its error number means.
// - The database instance is put in read-only mode before its OpenFile runs;
//   what the open itself reports through the engine hook (an unreadable
//   external-reference list, a refused version) goes there as usual.
// - The read-only option is handed to the kernel for the next open of this
//   process; another thread opening a file at the same moment could take it.
std::vector<std::string> CheckFileIntegrity(const std::string& path, const std::string& access_word,
                                            const FileCheckOptions& options = {});

}  // namespace zlt
