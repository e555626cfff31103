// make_russian_language: writes the Russian language file, the built-in
// texts as a file (appearance/language.h, BuiltInLanguageFile), so the
// shipped file can never differ from the texts compiled into the guide.
//
//   make_russian_language OUT.zltlang
#include <cstdio>

#include "appearance/language.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_russian_language OUT.zltlang\n");
    return 2;
  }
  if (!zlt::lang::BuiltInLanguageFile().Save(argv[1])) {
    std::fprintf(stderr, "make_russian_language: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
