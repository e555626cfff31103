// The engine's texts on a terminal: CP1251 converted, UTF-8 left alone.
#include "app/terminal_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(TerminalText, ConvertsCp1251AndKeepsUtf8) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Error number: 81", "Error number: 81"},
      {Utf8ToCp1251("Недопустимый тип поля"), "Недопустимый тип поля"},
      {Utf8ToCp1251("ёж, Ёж № 5 «ТВ»"), "ёж, Ёж № 5 «ТВ»"},
      // A file name as the command line gave it, inside an English message.
      {"/tmp/Телепрограмма/tv.zlt: qdb_Error 84 at (0,0)", "/tmp/Телепрограмма/tv.zlt: qdb_Error 84 at (0,0)"},
      // A UTF-8 name beside CP1251 text: the whole is CP1251.
      {"/tmp/ТВ: " + Utf8ToCp1251("Ошибка"), Cp1251ToUtf8("/tmp/ТВ: ") + "Ошибка"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalText(c.text), c.shown);
    EXPECT_TRUE(IsUtf8(TerminalText(c.text))) << c.shown;
  }
}

TEST(TerminalHook, WritesEachMessageAsOneUtf8Line) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TerminalHook hook(out);
  EngineHook& as_engine_hook = hook;
  as_engine_hook.ShowMessage("/tmp/ТВ/tv.zlt", Utf8ToCp1251("Недопустимый тип поля"), EngineMessageKind::Error);
  as_engine_hook.RequestApplicationClose(Utf8ToCp1251("Автосохранение"), Utf8ToCp1251("Приложение завершается"));
  as_engine_hook.BeginBusy(Utf8ToCp1251("Автосохранение БД"));
  as_engine_hook.EndBusy();
  std::rewind(out);
  std::string written;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) written.append(buf, n);
  std::fclose(out);
  EXPECT_EQ(written,
            "/tmp/ТВ/tv.zlt: Недопустимый тип поля\n"
            "Автосохранение: Приложение завершается\n");
}

}  // namespace
}  // namespace zlt
