#pragma once
// Whether a database was opened with its right access word, told by its
// names. The engine takes any word: a database's stored texts are deciphered
// with whatever word it was opened with, so a wrong word does not fail the
// open but turns every name into other bytes of the code page.
//
// NamesDecipher reads the names of the database open in `db` — its roots,
// and in its schema the project, the classes, the attributes, the variables
// with their roots and the constants — and says whether each reads as a
// name: a Latin letter or '_', then Latin letters, digits and '_', as the
// query languages read identifiers. Every name the system writes is one.
// Deciphered with another word, each position the words disagree on turns
// into any of some two hundred bytes, few of them such characters, so a
// wrong word is all but always caught; a word that agrees with the right one
// except beyond the length of the longest names can pass. A database
// without names (a new file) reads true: nothing tells its word.
//
// Raises what reading the roots and the schema raises (engine/d_database.h,
// engine/schema.h). Reads only; threading as d_Database.

namespace zlt {

class d_Database;

bool NamesDecipher(d_Database& db);

}  // namespace zlt
