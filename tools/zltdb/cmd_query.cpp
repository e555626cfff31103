// zltdb oql / sql: queries from the shell. Text arguments are UTF-8 and
// go to the engine as CP1251; results come back as UTF-8 lines.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/format_real.h"
#include "engine/d_database.h"
#include "engine/schema.h"
#include "engine/user_object.h"
#include "query/exp_errors.h"
#include "query/oql_errors.h"
#include "query/oql_query.h"
#include "query/sql_errors.h"
#include "query/sql_processor.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_settings.h"

namespace zltdb {

namespace {

using zlt::Oid;

std::string ValueText(const zlt::Variant& v) {
  using K = zlt::Variant::Kind;
  switch (v.kind()) {
    case K::kUnassigned: return "-";
    case K::kInteger: return std::to_string(v.AsInteger());
    case K::kNumber: return zlt::FormatReal(v.AsNumber(), 15);
    case K::kDateTime: return zlt::FormatDateTime("dd.mm.yyyy hh:nn:ss", v.AsDateTime());
    case K::kText: return "\"" + Out(v.AsText()) + "\"";
    case K::kBoolean: return v.AsBoolean() ? "true" : "false";
    case K::kTextArray: return "[" + std::to_string(v.AsTexts().size()) + " lines]";
  }
  return "?";
}

// One result line: the OID, then for an application object every scalar
// attribute by name; other objects show their text.
void PrintResult(zlt::d_Database& db, const zlt::d_Object* obj) {
  if (!obj) {
    std::printf("null\n");
    return;
  }
  std::string line = obj->oid() == zlt::kNullOid ? std::string("(transient)") : zlt::OidText(obj->oid());
  const auto* app = dynamic_cast<const zlt::struct_d_Object*>(obj);
  const zlt::TqdbClass* cls = app ? db.Project().Class(obj->ClassNumber()) : nullptr;
  if (cls) {
    line += " " + Out(cls->name);
    for (size_t i = 0; i < cls->attrs.size(); ++i) {
      if (!zlt::IsScalarTypeCode(cls->attrs[i].code)) continue;
      zlt::Variant v = app->AttributeValue(int(i) + 1);
      if (v.IsUnassigned()) continue;
      line += " " + Out(cls->attrs[i].name) + "=" + ValueText(v);
    }
  } else {
    const std::string text = obj->Text();
    if (!text.empty()) line += " " + Out(text);
  }
  std::printf("%s\n", line.c_str());
}

// A query's message: the whole text (some carry a NUL).
template <typename Fn>
int Guard(Fn fn) {
  try {
    fn();
  } catch (const zlt::TOQLError& e) {
    std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(e.message()).c_str());
    return kExitError;
  } catch (const zlt::TSqlError& e) {
    std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(e.message()).c_str());
    return kExitError;
  } catch (const zlt::TExpError& e) {
    std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(e.message()).c_str());
    return kExitError;
  }
  return kExitOk;
}

// DB [--word W] CONTEXT? 'query'; the database opened as a TV database when
// it is one, else plainly.
struct QueryArgs {
  std::string file, word, context, text;
};

// The exit code of a usage error (message printed), nullopt when well formed.
std::optional<int> ParseQueryArgs(const char* command, const char* usage, const Args& args, bool with_context,
                                  QueryArgs& q) {
  std::vector<std::string> plain;
  q.word = std::string(zlt::kTvAccessWord);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--word" && i + 1 < args.size())
      q.word = zlt::Utf8ToCp1251(args[++i]);
    else if (args[i] == "--word")
      return Usage("--word needs a value\n" + std::string(usage));
    else if (IsOption(args[i]))
      return ForeignOption(command, args[i], usage);
    else
      plain.push_back(args[i]);
  }
  if (plain.size() != (with_context ? 3u : 2u)) return Usage(usage);
  q.file = plain[0];
  if (with_context) q.context = plain[1];
  q.text = zlt::Utf8ToCp1251(plain.back());
  return std::nullopt;
}

// Opens the query's database read-only in Core(); null (message printed)
// when refused.
zlt::d_Database* OpenAny(const QueryArgs& q) {
  if (OpenAnyDb(q.file, zlt::DbAccess::kReadOnly, q.word, true)) return nullptr;
  return &Core().db();
}

}  // namespace

int CmdOql(const Args& args) {
  QueryArgs q;
  if (auto rc = ParseQueryArgs("oql", "oql needs DB ROOT|OID 'query' [--word W]", args, true, q)) return *rc;
  zlt::d_Database* opened = OpenAny(q);
  if (!opened) return kExitError;
  zlt::d_Database& db = *opened;
  // The context: a root by name, else an OID.
  std::unique_ptr<zlt::d_Object> context;
  Oid oid = db.LookupRoot(zlt::Utf8ToCp1251(q.context));
  if (oid == zlt::kNullOid && !ParseOid(q.context, oid)) return Usage("no root or OID '" + q.context + "'");
  context = db.MakeObject(oid);
  if (!context) {
    std::fprintf(stderr, "zltdb: %s names no object\n", q.context.c_str());
    return kExitError;
  }
  return Guard([&] {
    std::shared_ptr<zlt::v_d_Collection> result = zlt::Query(*context, q.text);
    for (const auto& e : result->elements()) PrintResult(db, e.get());
  });
}

int CmdSql(const Args& args) {
  QueryArgs q;
  if (auto rc = ParseQueryArgs("sql", "sql needs DB 'query' [--word W]", args, false, q)) return *rc;
  zlt::d_Database* opened = OpenAny(q);
  if (!opened) return kExitError;
  zlt::d_Database& db = *opened;
  return Guard([&] {
    zlt::TqdbSQLprocessor sql(db);
    for (const auto& obj : sql.Select(nullptr, q.text)) PrintResult(db, obj.get());
  });
}

}  // namespace zltdb
