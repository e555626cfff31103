#include "engine/list_sort.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"

namespace zlt {

namespace {

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error("Sort: " + text); }

// Groups of values that compare with each other; the groups are ordered.
int Group(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kUnassigned: return 0;
    case Variant::Kind::kInteger:
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime:
    case Variant::Kind::kBoolean: return 1;
    case Variant::Kind::kText: return 2;
    case Variant::Kind::kTextArray: return 3;
  }
  return 4;
}

double NumberKey(const Variant& v) {
  if (v.Is(Variant::Kind::kBoolean)) return v.AsBoolean() ? 1 : 0;
  return *NumberOf(v);
}

// Weight of one Windows-1251 byte in the case-free order: the upper-case
// byte, with Ё (0xA8) placed right after Е (0xC5) as the alphabet has it.
unsigned Weight(unsigned char c) {
  unsigned char u = UpperCp1251(c);
  return u == 0xA8 ? 0xC5 * 2 + 1 : unsigned(u) * 2;
}

int CompareTexts(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned wa = Weight(static_cast<unsigned char>(a[i]));
    unsigned wb = Weight(static_cast<unsigned char>(b[i]));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int CompareNumbers(double a, double b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : na ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

struct Item {
  Oid oid;
  std::vector<Variant> keys;
};

// The attributes named, each checked to exist and to be scalar.
std::vector<const TqdbAttr*> SortAttributes(d_Database& db, int cls, const std::vector<std::string>& names) {
  const TqdbProject& project = db.Project();
  const TqdbClass* c = project.Class(cls);
  std::vector<const TqdbAttr*> attrs;
  for (const std::string& name : names) {
    int a = c ? project.AttrByName(cls, name) : 0;
    if (a <= 0 || size_t(a) > c->attrs.size()) Fail("attribute \"" + name + "\" does not exist");
    const TqdbAttr& attr = c->attrs[size_t(a) - 1];
    if (!IsScalarTypeCode(attr.code)) Fail("attribute \"" + name + "\" does not have scalar value");
    attrs.push_back(&attr);
  }
  return attrs;
}

std::vector<Item> ReadItems(d_Database& db, const d_List& list, int cls, const std::vector<const TqdbAttr*>& attrs) {
  std::vector<Item> items;
  size_t record_size = 0;
  if (cls != 0) {
    const TqdbClass* c = db.Project().Class(cls);
    record_size = size_t(c->record_size);
  }
  std::vector<uint8_t> record(record_size);
  for (Oid oid : list.ElementOids()) {
    Item item{oid, {}};
    if (cls != 0) {
      // Read through the list's class: a derived class's record starts with
      // the same attributes at the same offsets.
      std::fill(record.begin(), record.end(), 0);
      if (!db.ReadElement(oid, record.data(), record.size(), cls, qdbfmt::kTypeObject))
        throw std::runtime_error("Sort: element " + OidText(oid) + " cannot be read");
      for (const TqdbAttr* attr : attrs) item.keys.push_back(ReadAttribute(db, *attr, record.data(), record.size()));
    } else {
      d_String text(&db);
      text.SetOid(oid);
      text.Load();
      item.keys.push_back(text.GetValue());
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

int CompareSortKeys(const Variant& a, const Variant& b) {
  int ga = Group(a), gb = Group(b);
  if (ga != gb) return ga < gb ? -1 : 1;
  switch (ga) {
    case 1: return CompareNumbers(NumberKey(a), NumberKey(b));
    case 2: return CompareTexts(a.AsText(), b.AsText());
    case 3: {
      const TextArray& x = a.AsTexts();
      const TextArray& y = b.AsTexts();
      for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (int c = CompareTexts(x[i], y[i])) return c;
      return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    }
    default: return 0;
  }
}

void SortList(d_List& list, const std::vector<std::string>& attribute_names) {
  d_Database* dbp = list.database();
  if (!dbp) throw std::runtime_error("Sort: list has no database");
  d_Database& db = *dbp;
  int cls = list.element_class();
  int type = list.element_type();
  if (cls == 0 && type == 0) Fail("list not typified");
  // A class the schema does not know cannot be read as records.
  if (cls != 0 && !db.Project().Class(cls)) Fail("list not typified");
  std::vector<const TqdbAttr*> attrs;
  if (cls != 0) {
    attrs = SortAttributes(db, cls, attribute_names);
  } else {
    if (type != qdbfmt::kTypeString) Fail("objects into the list don't have scalar value");
    if (!attribute_names.empty()) Fail("objects into the list don't have attributes");
  }

  db.BeginLevel();
  try {
    std::vector<Item> items = ReadItems(db, list, cls, attrs);
    auto less = [](const Item& x, const Item& y) {
      for (size_t i = 0; i < x.keys.size(); ++i)
        if (int c = CompareSortKeys(x.keys[i], y.keys[i])) return c < 0;
      return false;
    };
    // A list already in order (an import appends in start order) is left
    // as it is.
    if (!std::is_sorted(items.begin(), items.end(), less)) {
      std::sort(items.begin(), items.end(), less);
      list.ClearList();
      for (const Item& item : items) {
        d_Object element(&db);
        element.SetOid(item.oid);
        list.Append(element);
      }
    }
    db.CommitLevel();
  } catch (...) {
    try {
      db.AbortLevel();
      // The list object in memory follows the file again.
      list.Load();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

}  // namespace zlt
