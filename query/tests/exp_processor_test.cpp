// Expressions from text to tree to value: precedence, unary rules, literals,
// static kind checks, resolver names and calls, every parse message, and the
// bounds on nesting.
#include "query/exp_processor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/cp1251.h"
#include "query/exp_errors.h"
#include "query/keywords.h"
#include "query/like_match.h"
#include "query/scanner.h"

namespace zlt {
namespace {

// The kind that is reported at parse time and the value that is returned at evaluation are set
// independently, so a variable can claim a kind yet hold an empty value or none.
struct TestVar : TExpVariable {
  ExpKind kind = ExpKind::kUnknown;
  std::optional<TqdValue> value;
};

// call receives the unevaluated argument expressions and decides itself when to evaluate them.
struct TestFun : TExpFunction {
  ExpKind kind = ExpKind::kUnknown;
  std::vector<ExpKind> params;
  std::function<std::optional<TqdValue>(const ExpArguments&)> call;
};

// Plain names and dotted paths ("X.dEnd") from one map; functions by their
// upper-case name.
class TestResolver : public TVarProcessor {
 public:
  TestResolver() {
    // Both arguments are evaluated here. If either gives nothing, the call gives nothing;
    // otherwise their text forms are matched.
    Fun("LIKE", ExpKind::kBoolean, {ExpKind::kString, ExpKind::kString}, [](const ExpArguments& a) {
      std::optional<TqdValue> v = a[0]->Evaluate(), p = a[1]->Evaluate();
      if (!v || !p) return std::optional<TqdValue>();
      return std::optional<TqdValue>(TqdValue::Boolean(Like(v->ToText(), p->ToText())));
    });
    // NOW returns a fixed moment at 17:30, so comparisons against it are deterministic.
    Fun("NOW", ExpKind::kDateTime, {}, [](const ExpArguments&) {
      return std::optional<TqdValue>(TqdValue::Date(EncodeDateTime(2026, 12, 14, 17, 30, 0)));
    });
    // A nothing argument is passed back unchanged. For inc(inc(n))*2, the result is (10+1+1)*2 =
    // 24.
    Fun("INC", ExpKind::kInteger, {ExpKind::kInteger}, [](const ExpArguments& a) {
      std::optional<TqdValue> v = a[0]->Evaluate();
      if (!v) return v;
      return std::optional<TqdValue>(TqdValue::Integer(v->AsInteger() + 1));
    });
    Var("n", ExpKind::kInteger, TqdValue::Integer(10));
    Var("r", ExpKind::kReal, TqdValue::Real(0.25));
    Var("s", ExpKind::kString, TqdValue::String("abc"));
    Var("X.alarm", ExpKind::kBoolean, TqdValue::Boolean(true));
    Var("X.desc", ExpKind::kString, TqdValue::String(Utf8ToCp1251("Новости дня")));
    Var("X.a", ExpKind::kInteger, TqdValue());                // no value stored
    Var("X.broken", ExpKind::kInteger, std::nullopt);         // cannot be read
    Var("X.dBegin", ExpKind::kDateTime, TqdValue::Date(EncodeDateTime(2026, 12, 14, 16, 0, 0)));
    Var("X.dEnd", ExpKind::kDateTime, TqdValue::Date(EncodeDateTime(2026, 12, 14, 17, 0, 0)));
    Var("X.day", ExpKind::kDate, TqdValue::Date(EncodeDate(2026, 12, 14)));
    Var("X.ref.name", ExpKind::kString, TqdValue::String("deep"));
  }

  // Setting an existing name overwrites the same map entry. Because std::map entries keep their
  // addresses, an already-parsed tree holding that variable sees the new value.
  void Var(const std::string& name, ExpKind kind, std::optional<TqdValue> value) {
    vars_[name].kind = kind;
    vars_[name].value = std::move(value);
  }
  void Fun(const std::string& name, ExpKind kind, std::vector<ExpKind> params,
           std::function<std::optional<TqdValue>(const ExpArguments&)> call) {
    TestFun& f = funs_[name];
    f.kind = kind;
    f.params = std::move(params);
    f.call = std::move(call);
  }

  // Dotted names are refused here, so "X.alarm" is found only through FindPath, which joins the
  // parts with dots.
  TExpVariable* FindVariable(const std::string& name) override {
    if (name.find('.') != std::string::npos) return nullptr;
    return Find(name);
  }
  TExpVariable* FindPath(const std::vector<std::string>& names) override {
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ".") + n;
    return Find(joined);
  }
  ExpKind VariableKind(const TExpVariable& v) override { return static_cast<const TestVar&>(v).kind; }
  std::optional<TqdValue> VariableValue(const TExpVariable& v) override {
    return static_cast<const TestVar&>(v).value;
  }
  // Upper-casing the name makes function names case-insensitive: "like", "LIKE" and "inc" all
  // resolve.
  TExpFunction* FindFunction(const std::string& name) override {
    auto it = funs_.find(UpperCase(name));
    return it == funs_.end() ? nullptr : &it->second;
  }
  ExpKind FunctionKind(const TExpFunction& f) override { return static_cast<const TestFun&>(f).kind; }
  std::vector<ExpKind> FunctionParams(const TExpFunction& f) override {
    return static_cast<const TestFun&>(f).params;
  }
  std::optional<TqdValue> CallFunction(const TExpFunction& f, const ExpArguments& a) override {
    return static_cast<const TestFun&>(f).call(a);
  }

 private:
  TExpVariable* Find(const std::string& name) {
    auto it = vars_.find(name);
    return it == vars_.end() ? nullptr : &it->second;
  }
  std::map<std::string, TestVar> vars_;
  std::map<std::string, TestFun> funs_;
};

// keywords_ and resolver_ are declared before scope_, so the resolver exists before it is pushed
// and is popped before it is destroyed.
class ExpTest : public ::testing::Test {
 protected:
  // The QDBOQL table with double quotes makes "..." the string literals in these tests.
  ExpTest() : keywords_("QDBOQL", '"'), scope_(&resolver_) {}

  std::unique_ptr<TExpression> Parse(const std::string& text, unsigned flags = 0) {
    scanner_.SetText(text);
    TExpProcessor p;
    std::unique_ptr<TExpression> root = p.Parse(scanner_, flags);
    error_ = p.ErrorText();
    // Every parse must either return a tree or set an error text, never both and never neither.
    EXPECT_EQ(root == nullptr, !error_.empty()) << text;
    return root;
  }

  // "<kind>:<text>" of the value, "empty", "nothing", "error:<message>" for
  // a parse error, or "raised:<message>" for an error while evaluating.
  std::string Eval(const std::string& text, unsigned flags = 0) {
    std::unique_ptr<TExpression> root = Parse(text, flags);
    if (!root) return "error:" + error_;
    std::optional<TqdValue> v;
    try {
      // Only arithmetic errors are caught. They arise at evaluation, not at parse, as the
      // division-by-zero test shows.
      v = root->Evaluate();
    } catch (const TqdArithmeticError& e) {
      return std::string("raised:") + e.what();
    }
    if (!v) return "nothing";
    if (v->IsEmpty()) return "empty";
    return std::string(ExpKindName(v->Kind())) + ":" + v->ToText();
  }

  // The tree in prefix form: (op left right), (op right) for unary
  // operators, literals by their text, names as "$", calls as "f(args)".
  static std::string Tree(const TExpression* e) {
    // Literals print their source text, so "2" stays "2" rather than a reformatted value.
    if (auto* lit = dynamic_cast<const TLiteral*>(e)) return lit->text();
    if (dynamic_cast<const TVarRef*>(e)) return "$";
    if (auto* call = dynamic_cast<const TFunCall*>(e)) {
      std::string out = "f(";
      for (const auto& a : call->arguments()) out += (out.size() > 2 ? "," : "") + Tree(a.get());
      return out + ")";
    }
    // Every other node is assumed to be an operator; a null left operand marks a unary one.
    auto* op = dynamic_cast<const TOpResult*>(e);
    std::string out = std::string("(") + ExpOpText(op->op()) + " ";
    if (op->left()) out += Tree(op->left()) + " ";
    return out + Tree(op->right()) + ")";
  }

  std::string TreeOf(const std::string& text) {
    std::unique_ptr<TExpression> root = Parse(text);
    return root ? Tree(root.get()) : "error:" + error_;
  }

  KeywordScope keywords_;
  TestResolver resolver_;
  ResolverScope scope_;
  TStringScaner scanner_;
  std::string error_;
};

TEST_F(ExpTest, Values) {
  // "/" binds tighter than "*", so 8/2*2 is (8/2)*2 = 8. Results outside ±2147483646 turn real:
  // 2147483646+1 is real, while 46340*46340 = 2147395600 stays integer. "$" literals are 32-bit
  // two's complement, so $ffffffff is -1. "**" groups to the left: 2**3**2 = 8**2 = 64. A negative
  // base with a negative or fractional exponent gives nothing. An empty attribute empties even "OR
  // TRUE", and an unreadable one gives nothing even beside an empty one.
  struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"1+2*3", "integer:7"},
      {"8/2*2", "integer:8"},
      {"7/2", "real:3.5"},
      {"6/3", "integer:2"},
      {"-6/4", "real:-1.5"},
      {"2147483646+1", "real:2147483647"},
      {"2147483645+1", "integer:2147483646"},
      {"0-2147483646-1", "real:-2147483647"},
      {"46340*46340", "integer:2147395600"},
      {"65536*65536", "real:4294967296"},
      {"-5+3", "integer:-2"},
      {"+5", "integer:5"},
      {"-(2+3)*2", "integer:-10"},
      {"1-2+3", "integer:2"},
      {"1.5+1", "real:2.5"},
      {"0.1*3", "real:0.3"},
      {"n/4", "real:2.5"},
      {"n*r", "real:2.5"},
      // Literals: integer kinds by value, hexadecimal as 32 bits.
      {"255", "integer:255"},
      {"2147483646", "integer:2147483646"},
      {"2147483647", "real:2147483647"},
      {"$FF", "integer:255"},
      {"$ffffffff", "integer:-1"},
      {"$80000002", "integer:-2147483646"},
      {"2E-3", "real:0.002"},
      {"2.e5", "real:200000"},
      {"\"ab\"+\"cd\"", "string:abcd"},
      {"TRUE", "boolean:true"},
      {"false", "boolean:false"},
      // Powers.
      {"2**10", "integer:1024"},
      {"2**3**2", "integer:64"},
      {"2**31", "real:2147483648"},
      {"2**0", "real:1"},
      {"2**(0-1)", "real:0.5"},
      {"0**0", "integer:1"},
      {"(-3)**1", "integer:-3"},
      {"(-2)**3", "integer:-8"},
      {"(-2)**64", "real:1.84467440737096E+19"},
      {"(-2)**(0-1)", "nothing"},
      {"1.5**2", "real:2.25"},
      {"1.5**0", "integer:1"},
      {"2.0**(0-2)", "real:0.25"},
      {"(-2.0)**(0-2)", "nothing"},
      {"4**0.5", "real:2"},
      {"(-4)**0.5", "nothing"},
      {"1.0000001**100000", "real:1.01005016658504"},
      // Comparisons and logic.
      {"1<2.5", "boolean:true"},
      {"2=2.0", "boolean:true"},
      {"\"a\"=\"A\"", "boolean:false"},
      {"\"b\"<>\"a\"", "boolean:true"},
      {"1/=1", "boolean:false"},
      {"6 AND 3", "integer:2"},
      {"6 OR 3", "integer:7"},
      {"NOT 0", "integer:-1"},
      {"NOT 1=2", "boolean:true"},
      {"true AND NOT false", "boolean:true"},
      {"1<2 AND 2<3 OR false", "boolean:true"},
      {"n=-10 OR n=10", "boolean:true"},
      // Names.
      {"X.alarm=true", "boolean:true"},
      {"s+\"d\"", "string:abcd"},
      {"X.ref.name", "string:deep"},
      {"like(X.desc,\"%НОВОСТИ%\")", "boolean:true"},
      {"LIKE(X.desc, \"%news%\")", "boolean:false"},
      {"now>X.dEnd", "boolean:true"},
      {"inc(inc(n))*2", "integer:24"},
      {"inc((n))", "integer:11"},
      // Dates in both spellings.
      {"date'2026-12-14'=date'14.12.2026'", "boolean:true"},
      {"datetime'2026-12-14 17:00:00'=X.dEnd", "boolean:true"},
      {"datetime'2026-12-14 17:00:00.999'=X.dEnd", "boolean:true"},
      {"datetime'14.12.2026 17:00'=X.dEnd", "boolean:true"},
      {"date'14.12.2026 17:00:00'=X.dEnd", "boolean:true"},
      {"date''=date'01.01.1900'", "boolean:true"},
      {"datetime''", "date:01.01.1900"},
      {"X.day<X.dEnd", "boolean:true"},
      // An attribute without a value empties everything above it.
      {"X.a=1", "empty"},
      {"NOT (X.a=1)", "empty"},
      {"(X.a=1) OR TRUE", "empty"},
      {"X.broken+1", "nothing"},
      {"X.broken=1 OR X.a=1", "nothing"},
  };
  // Texts are converted to CP1251 because X.desc holds CP1251 text. The uppercase pattern
  // "%НОВОСТИ%" matches the mixed-case description, while "%news%" does not.
  for (const auto& c : cases) EXPECT_EQ(Eval(Utf8ToCp1251(c.text)), c.result) << c.text;
}

TEST_F(ExpTest, Errors) {
  const std::string nul(1, '\0');
  // "--" starts a comment, so "n=--1" leaves "n=" unfinished. Unary minus is refused right after
  // "*", another minus, or NOT, yet accepted after "=". The undeclared-identifier text holds a
  // NUL, then the name and "|". A qualified error quotes the path only when every part is an
  // identifier. A function without parameters takes no brackets, so "now()" fails.
  struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Invalid expression"},
      {"1 2", "Invalid expression"},
      {"1+", "Invalid expression"},
      {"*1", "Invalid expression"},
      {"a*-1", "Undeclared identifier: a" + nul + "a|"},
      {"n*-1", "Invalid expression"},
      {"n=--1", "Invalid expression"},  // "--" starts a comment
      {"n=- -1", "Invalid expression"},
      {"NOT -1", "Invalid expression"},
      {"()", "Invalid expression"},
      {"n (1)", "Invalid expression"},
      {"(1+2", "Invalid brackets number"},
      {"1+2)", "Invalid brackets number"},
      {"((1)", "Invalid brackets number"},
      {"1 # 2", "Impossible lexem => \"#\""},
      {"[1]", "Impossible lexem => \"[\""},
      {"1 := 2", "Impossible lexem => \":=\""},
      {"n == 1", "Impossible lexem => \"==\""},
      {"X.dEnd>date'14.12", "Impossible lexem => \"date'14.12\""},
      {"m[1]", "Impossible lexem => \"m\""},
      {"1 . 2", "Impossible lexem => \".\""},
      {"\"a\"-\"b\"", "Type mismatch"},
      {"\"a\"<\"b\"", "Type mismatch"},
      {"X.alarm=1", "Type mismatch"},
      {"X.dEnd>\"14.12.2026\"", "Type mismatch"},
      {"X.dEnd>1", "Type mismatch"},
      {"n AND true", "Type mismatch"},
      {"NOT r", "Type mismatch"},
      {"-s", "Type mismatch"},
      {"7 div 2", "Undeclared identifier: div" + nul + "div|"},
      {"this", "Undeclared identifier: this" + nul + "this|"},
      {"X.nope=1", "Invalid qualified identifier => \"X.nope\""},
      {"X.ref.nope", "Invalid qualified identifier => \"X.ref.nope\""},
      {"X.5", "Invalid qualified identifier"},
      {"X.from", "Invalid qualified identifier"},
      {"2147483648", "Integer constant too large => \"2147483648\""},
      {"99999999999999999999999", "Integer constant too large => \"99999999999999999999999\""},
      {"$100000000", "Integer constant too large => \"$100000000\""},
      {"$7FFFFFFF", "Invalid literal \"$7FFFFFFF\""},  // 2147483647 is read as a real
      {"$80000000", "Invalid literal \"$80000000\""},
      {"$80000001", "Invalid literal \"$80000001\""},
      {"$1G", "Invalid literal \"$1G\""},
      {"2e", "Invalid literal \"2e\""},
      {"1e999", "Invalid literal \"1e999\""},
      {"date'31.02.2026'", "Invalid literal \"31.02.2026\""},
      {"datetime'14.12.2026 25:00'", "Invalid literal \"14.12.2026 25:00\""},
      {"like", "Not enough actual parameters"},
      {"like 1", "Not enough actual parameters"},
      {"like(s)", "Not enough actual parameters"},
      {"like(s,s,s)", "Too many actual parameters"},
      {"like(s;s)", "Invalid actual parameters list"},
      {"like(s,)", "Invalid expression"},
      {"like(s,(s)", "Invalid actual parameters list"},
      {"inc(n+)", "Invalid expression"},
      {"inc(#)", "Impossible lexem => \"#\""},
      {"now()", "Invalid expression"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), "error:" + c.message) << c.text;
}

// Division by zero is raised during evaluation, whether the zero is literal, comes from a variable
// (n-10 with n = 10), or is a zero base raised to a negative power.
TEST_F(ExpTest, DivisionByZeroIsRaised) {
  for (const char* text : {"1/0", "1.5/0", "1/0.0", "n/(n-10)", "0**(0-0.5)"})
    EXPECT_EQ(Eval(text), "raised:Division by zero") << text;
}

TEST_F(ExpTest, TreeShape) {
  // Unary minus wraps a whole product (-a*b is -(a*b)) but not a sum. NOT applies to a comparison,
  // and AND binds tighter than OR.
  struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a*b/c", "(* $ (/ $ $))"},
      {"a/b*c", "(* (/ $ $) $)"},
      {"a-b-c", "(- (- $ $) $)"},
      {"a**b**c", "(** (** $ $) $)"},
      {"-a+b", "(+ (- $) $)"},
      {"-a*b", "(- (* $ $))"},
      {"a=-b", "(= $ (- $))"},
      {"NOT a=b AND c=a", "(AND (NOT (= $ $)) (= $ $))"},
      {"a OR b AND c", "(OR $ (AND $ $))"},
      {"(a OR b) AND c", "(AND (OR $ $) $)"},
      {"f(a+1, 2)", "f((+ $ 1),2)"},
  };
  // Every name is an integer variable here, except f.
  for (const char* name : {"a", "b", "c"}) resolver_.Var(name, ExpKind::kInteger, TqdValue::Integer(1));
  // F is registered upper-case so that "f(...)" resolves through FindFunction; its call is never
  // evaluated here.
  resolver_.Fun("F", ExpKind::kInteger, {ExpKind::kInteger, ExpKind::kInteger},
                [](const ExpArguments&) { return std::optional<TqdValue>(); });
  for (const auto& c : cases) EXPECT_EQ(TreeOf(c.text), c.tree) << c.text;
}

// The static kind can differ from the run-time value: 6/3 is statically real though it evaluates
// to integer 2.
TEST_F(ExpTest, StaticKindOfTheRoot) {
  struct {
    const char* text;
    ExpKind kind;
  } cases[] = {
      {"1", ExpKind::kInteger},         {"2147483647", ExpKind::kReal},  {"6/3", ExpKind::kReal},
      {"2**2", ExpKind::kInteger},      {"2**0.5", ExpKind::kReal},      {"n+r", ExpKind::kReal},
      {"X.dEnd", ExpKind::kDateTime},   {"date''", ExpKind::kDate},      {"n=1", ExpKind::kBoolean},
      {"like(s,s)", ExpKind::kBoolean}, {"-n", ExpKind::kInteger},       {"NOT n", ExpKind::kInteger},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TExpression> root = Parse(c.text);
    ASSERT_TRUE(root) << c.text << ": " << error_;
    EXPECT_EQ(root->StaticKind(), c.kind) << c.text;
  }
}

TEST_F(ExpTest, ProgrammeOverlapsTheHour) {
  // The end must be strictly after 17:00, while the begin may equal 18:00, so the hour's two edges
  // are treated differently.
  const std::string condition =
      "(X.dEnd>datetime'14.12.2026 17:00:00')and(X.dBegin<=datetime'14.12.2026 18:00:00')";
  std::unique_ptr<TExpression> root = Parse(condition);
  ASSERT_TRUE(root) << error_;
  // Each call rewrites the two variables and re-evaluates the one parsed tree, which reads them
  // through their unchanged map entries.
  auto overlaps = [&](int begin_hour, int begin_min, int end_hour, int end_min) {
    resolver_.Var("X.dBegin", ExpKind::kDateTime,
                  TqdValue::Date(EncodeDateTime(2026, 12, 14, begin_hour, begin_min, 0)));
    resolver_.Var("X.dEnd", ExpKind::kDateTime,
                  TqdValue::Date(EncodeDateTime(2026, 12, 14, end_hour, end_min, 0)));
    std::optional<TqdValue> v = root->Evaluate();
    EXPECT_TRUE(v && v->Kind() == ExpKind::kBoolean);
    return v && v->Kind() == ExpKind::kBoolean && v->AsBoolean();
  };
  EXPECT_FALSE(overlaps(16, 0, 17, 0));  // ends exactly at 17:00
  EXPECT_TRUE(overlaps(16, 0, 17, 1));
  EXPECT_TRUE(overlaps(17, 15, 17, 45));
  EXPECT_TRUE(overlaps(18, 0, 19, 0));  // starts exactly at 18:00
  EXPECT_FALSE(overlaps(18, 1, 19, 0));
  EXPECT_TRUE(overlaps(12, 0, 23, 0));
}

TEST_F(ExpTest, EndingLexemeIsLeftCurrent) {
  // The parser stops at the first lexeme that cannot continue the expression and leaves it current
  // for the caller. The flags make ")", ":=" or "=" such a stop. "n=1 := 2" thus yields false for
  // n = 10, and "n+1 = 2" yields 11 and leaves "=".
  struct {
    const char* text;
    unsigned flags;
    LexKind ending;
    const char* value;
  } cases[] = {
      {"1+2 where", 0, LexKind::kKeyword, "integer:3"},
      {"1+2, 3", 0, LexKind::kComma, "integer:3"},
      {"1+2; x", 0, LexKind::kSemicolon, "integer:3"},
      {"1+2 ]", 0, LexKind::kRBracket, "integer:3"},
      {"1 .. 2", 0, LexKind::kRange, "integer:1"},
      {"1 => 2", 0, LexKind::kArrow, "integer:1"},
      {"1 ! 2", 0, LexKind::kExclam, "integer:1"},
      {"1 | 2", 0, LexKind::kBar, "integer:1"},
      {"1+2", 0, LexKind::kEndOfText, "integer:3"},
      {"(1+2)) x", TExpProcessor::kEndAtUnbalancedParen, LexKind::kRParen, "integer:3"},
      {"n=1 := 2", TExpProcessor::kEndAtAssign, LexKind::kAssign, "boolean:false"},
      {"n+1 = 2", TExpProcessor::kEndAtEqual, LexKind::kEqual, "integer:11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.text, c.flags), c.value) << c.text;
    EXPECT_EQ(scanner_.lexem().kind, c.ending) << c.text;
  }
}

TEST_F(ExpTest, KeywordsComeFromTheActiveTable) {
  {
    KeywordScope plain("DEFAULT", '\'');
    // The DEFAULT table has no TRUE keyword, so "true" is an ordinary undeclared name.
    EXPECT_EQ(Eval("true"), std::string("error:Undeclared identifier: true") + '\0' + "true|");
    // A doubled apostrophe is not an escape here: it ends one string and starts another, and two
    // strings in a row are invalid.
    EXPECT_EQ(Eval("'it''s'"), "error:Invalid expression");  // two strings
    EXPECT_EQ(Eval("'it' + 's'"), "string:its");
  }
  KeywordScope sql("QDBSQL", '\'');
  EXPECT_EQ(Eval("s = 'abc' and not false"), "boolean:true");
  // FROM is a QDBSQL keyword, so the expression ends before it. The test expects its lexeme text
  // in upper case even though it was written in lower case.
  EXPECT_EQ(Eval("1 from"), "integer:1");
  EXPECT_EQ(scanner_.lexem().text, "FROM");
}

TEST_F(ExpTest, DeepNestingEndsInAnError) {
  const std::string deep = "Expression nested too deeply";
  // Deep brackets, unclosed brackets, nested calls, a long sum and nested negations at 10000
  // levels each end in the same parse error.
  const int n = 10000;
  EXPECT_EQ(Eval(std::string(n, '(') + "1" + std::string(n, ')')), "error:" + deep);
  EXPECT_EQ(Eval(std::string(n, '(') + "1"), "error:" + deep);
  std::string calls;
  for (int i = 0; i < n; ++i) calls += "inc(";
  EXPECT_EQ(Eval(calls + "1" + std::string(n, ')')), "error:" + deep);
  std::string sum = "1";
  for (int i = 0; i < n; ++i) sum += "+1";
  EXPECT_EQ(Eval(sum), "error:" + deep);
  std::string negations = "1";
  for (int i = 0; i < n; ++i) negations = "-(" + negations + ")";
  EXPECT_EQ(Eval(negations), "error:" + deep);

  // Well inside the bounds, deep trees still parse and evaluate.
  std::string moderate = "1";
  // The bounds still allow at least 200 nested negations and a sum of 900 terms.
  for (int i = 0; i < 200; ++i) moderate = "-(" + moderate + ")";
  EXPECT_EQ(Eval(moderate), "integer:1");
  std::string long_sum = "0";
  for (int i = 0; i < 900; ++i) long_sum += "+1";
  EXPECT_EQ(Eval(long_sum), "integer:900");
}

TEST_F(ExpTest, ParserIsReusable) {
  // A failed parse leaves the processor usable, and a later successful parse clears its error
  // text.
  TExpProcessor p;
  scanner_.SetText("1+");
  EXPECT_FALSE(p.Parse(scanner_));
  EXPECT_EQ(p.ErrorText(), "Invalid expression");
  scanner_.SetText("1+1");
  std::unique_ptr<TExpression> root = p.Parse(scanner_);
  ASSERT_TRUE(root);
  EXPECT_EQ(p.ErrorText(), "");
  EXPECT_EQ(root->Evaluate()->AsInteger(), 2);
}

TEST(ExpLiteral, ConstructedDirectly) {
  // Any boolean text other than "true" gives false. "$FFFFFFFE" is read as 32 bits, giving -2. A
  // malformed literal makes the constructor itself throw TExpError.
  EXPECT_EQ(TLiteral(ExpKind::kBoolean, "true").value().AsBoolean(), true);
  EXPECT_EQ(TLiteral(ExpKind::kBoolean, "yes").value().AsBoolean(), false);
  EXPECT_EQ(TLiteral(ExpKind::kInteger, "$FFFFFFFE").value().AsInteger(), -2);
  EXPECT_EQ(TLiteral(ExpKind::kDateTime, "2026-12-14 17:05:09").value().AsDate(),
            EncodeDateTime(2026, 12, 14, 17, 5, 9));
  try {
    TLiteral(ExpKind::kInteger, "12x");
    ADD_FAILURE();
  } catch (const TExpError& e) {
    EXPECT_EQ(e.message(), "Invalid literal \"12x\"");
  }
}

TEST(ExpResolver, WithoutResolverNamesAreUndeclared) {
  // With no resolver pushed, every name is undeclared.
  TStringScaner sc;
  sc.SetText("x + 1");
  TExpProcessor p;
  EXPECT_FALSE(p.Parse(sc));
  EXPECT_EQ(p.ErrorText(), std::string("Undeclared identifier: x") + '\0' + "x|");
}

TEST(ExpResolver, EvaluationAsksTheCurrentResolver) {
  // A variable's value comes from whichever resolver is current at evaluation. While parse_time is
  // pushed, n gives 10; after its scope ends, the same tree gives nothing.
  TestResolver parse_time;
  TStringScaner sc;
  sc.SetText("n");
  std::unique_ptr<TExpression> root;
  {
    ResolverScope scope(&parse_time);
    root = TExpProcessor().Parse(sc);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Evaluate()->AsInteger(), 10);
  }
  // Variables belong to their resolver; a query keeps its own pushed while
  // it evaluates. With none pushed the base resolver answers nothing.
  EXPECT_FALSE(root->Evaluate());
}

}  // namespace
}  // namespace zlt
