/*
 * Parses the bracketed expressions of report templates into a tree and evaluates that tree against
 * a TExpressionContext. TExpression::Parse first tries a lone DataSet."Field" reference; otherwise
 * TParser descends through or/xor, and, not, comparison, additive, multiplicative, unary and
 * primary. While doing so it records every field reference, marks use of Page or TotalPages and
 * collects aggregate calls. TAggregateFactory turns those calls into references keyed by the call
 * node's address. TEvaluator walks the tree and asks the context for fields, names and aggregate
 * values. Errors from both stages are thrown as TEvalError and end up as error text.
 * TTextTemplate::Parse splits a text into literal parts and [expression] parts.
 */
#include "reports/engine/expression.h"

#include "model/datetime.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>

// --- tree ------------------------------------------------------------------------------

enum class TNodeKind { Literal, Field, Name, Unary, Binary, Call };

// Nodes are shared as const once built. A tree can therefore be copied with its TExpression, and
// the address of a call node stays valid as an aggregate's id for as long as the tree lives.
struct TExpressionNode {
    TNodeKind Kind = TNodeKind::Literal;
    QVariant Value;                 // Literal
    QString A, B;                   // Field: data set, field; Name: name; Unary/Binary/Call: operator or function
    std::vector<std::shared_ptr<const TExpressionNode>> Args;
};

using TNodePtr = std::shared_ptr<const TExpressionNode>;

namespace {

// The only exception used here. It is caught in TExpression::Parse and TExpression::Evaluate, so
// every parse or evaluation failure unwinds to one of them and becomes error text.
struct TEvalError {
    QString Text;
};

[[noreturn]] void Fail(const QString& text)
{
    throw TEvalError{text};
}

// --- parser ------------------------------------------------------------------------------

bool IsAggregate(const QString& function)
{
    // The names are matched without regard to case, so sum(...) and Sum(...) both count as
    // aggregates.
    static const char* const names[] = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
    for (const char* n : names)
        if (function.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

class TParser
{
public:
    // Holds references to the text, the caller's field list and the page flag. A nested parser for
    // [ ] therefore writes into the same list and flag, and the text must outlive the parser.
    TParser(const QString& text, std::vector<std::pair<QString, QString>>& fields, bool& pageDependent)
        : S(text), Fields(fields), PageDependent(pageDependent)
    {
    }
    std::vector<TNodePtr> AggregateCalls;

    // After the lowest-precedence rule, only blanks may be left. In "1 2", the 2 is reported as
    // extra text.
    TNodePtr ParseAll()
    {
        TNodePtr n = Or();
        Skip();
        if (Pos < S.size())
            Fail(QStringLiteral("лишний текст «%1»").arg(S.mid(Pos, 20)));
        return n;
    }

private:
    const QString& S;
    qsizetype Pos = 0;
    std::vector<std::pair<QString, QString>>& Fields;
    bool& PageDependent;

    void Skip()
    {
        while (Pos < S.size() && S[Pos].isSpace())
            ++Pos;
    }
    bool AtEnd()
    {
        Skip();
        return Pos >= S.size();
    }
    static bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // A keyword operator (and, or, div ...) standing as a whole word.
    bool Keyword(const char* word)
    {
        Skip();
        const QLatin1String w(word);
        if (S.mid(Pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // The keyword must end at a non-identifier character, so "order" is not read as "or"
        // followed by "der".
        const qsizetype end = Pos + w.size();
        if (end < S.size() && IsIdentChar(S[end]))
            return false;
        Pos = end;
        return true;
    }
    // Matches the characters without a word check. Longer symbols must therefore be tried before
    // their prefixes, which is the order of the operator list in Comparison.
    bool Symbol(const char* sym)
    {
        Skip();
        const QLatin1String s(sym);
        if (!S.mid(Pos, s.size()).startsWith(s))
            return false;
        Pos += s.size();
        return true;
    }

    static TNodePtr Make(TNodeKind kind, QString a, std::vector<TNodePtr> args, QString b = QString())
    {
        auto n = std::make_shared<TExpressionNode>();
        n->Kind = kind;
        n->A = std::move(a);
        n->B = std::move(b);
        n->Args = std::move(args);
        return n;
    }
    TNodePtr FieldNode(const QString& ds, const QString& field)
    {
        Fields.emplace_back(ds, field);
        return Make(TNodeKind::Field, ds, {}, field);
    }
    // The trailing '#' is dropped only for the Page and TotalPages test. The node keeps the
    // trimmed name with its '#'.
    TNodePtr NameNode(const QString& name)
    {
        QString n = name.trimmed();
        if (n.endsWith(QLatin1Char('#')))
            n.chop(1);
        if (n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
            PageDependent = true;
        return Make(TNodeKind::Name, name.trimmed(), {});
    }

    // The lowest precedence, grouping from the left. "a or b and c" parses as a or (b and c).
    TNodePtr Or()
    {
        TNodePtr l = And();
        for (;;) {
            if (Keyword("or"))
                l = Make(TNodeKind::Binary, QStringLiteral("or"), {l, And()});
            else if (Keyword("xor"))
                l = Make(TNodeKind::Binary, QStringLiteral("xor"), {l, And()});
            else
                return l;
        }
    }
    TNodePtr And()
    {
        TNodePtr l = Not();
        while (Keyword("and"))
            l = Make(TNodeKind::Binary, QStringLiteral("and"), {l, Not()});
        return l;
    }
    TNodePtr Not()
    {
        // Not binds looser than comparison, so "not a = b" is not (a = b). The guards in Not,
        // Unary and Primary mean every recursive path adds to Depth.
        TDepthGuard guard(Depth);
        if (Keyword("not"))
            return Make(TNodeKind::Unary, QStringLiteral("not"), {Not()});
        return Comparison();
    }
    TNodePtr Comparison()
    {
        TNodePtr l = Additive();
        // "<=", ">=" and "<>" come before "=", "<" and ">". Otherwise "a <= b" would match "<" and
        // then fail on "= b".
        static const char* const ops[] = {"<=", ">=", "<>", "=", "<", ">"};
        // Comparisons chain from the left: "a < b < c" compares the boolean result of a < b with
        // c.
        for (;;) {
            bool matched = false;
            for (const char* op : ops)
                if (Symbol(op)) {
                    l = Make(TNodeKind::Binary, QLatin1String(op), {l, Additive()});
                    matched = true;
                    break;
                }
            if (!matched)
                return l;
        }
    }
    TNodePtr Additive()
    {
        TNodePtr l = Multiplicative();
        for (;;) {
            if (Symbol("+"))
                l = Make(TNodeKind::Binary, QStringLiteral("+"), {l, Multiplicative()});
            else if (Symbol("-"))
                l = Make(TNodeKind::Binary, QStringLiteral("-"), {l, Multiplicative()});
            else
                return l;
        }
    }
    TNodePtr Multiplicative()
    {
        TNodePtr l = Unary();
        for (;;) {
            if (Symbol("*"))
                l = Make(TNodeKind::Binary, QStringLiteral("*"), {l, Unary()});
            else if (Symbol("/"))
                l = Make(TNodeKind::Binary, QStringLiteral("/"), {l, Unary()});
            else if (Keyword("div"))
                l = Make(TNodeKind::Binary, QStringLiteral("div"), {l, Unary()});
            else if (Keyword("mod"))
                l = Make(TNodeKind::Binary, QStringLiteral("mod"), {l, Unary()});
            else
                return l;
        }
    }
    TNodePtr Unary()
    {
        TDepthGuard guard(Depth);
        // Minus can repeat ("--1" is two negations), while a leading plus is dropped.
        if (Symbol("-"))
            return Make(TNodeKind::Unary, QStringLiteral("-"), {Unary()});
        if (Symbol("+"))
            return Unary();
        return Primary();
    }

    TNodePtr Literal(const QVariant& v)
    {
        auto n = std::make_shared<TExpressionNode>();
        n->Value = v;
        return n;
    }

    // Up to the closing character, skipping quoted parts; returns the inner text.
    QString Enclosed(QChar open, QChar close)
    {
        // Starts just past the opening character and leaves Pos just past the matching close. For
        // < > the nested pairs are counted; for brackets the close character decides. Double
        // quotes always hide the delimiters, single quotes only inside [ ]. In <Set."a>b">, the
        // quoted '>' does not close. If no close is found, parsing fails.
        int depth = 1;
        QChar quote;
        const qsizetype start = Pos;
        for (; Pos < S.size(); ++Pos) {
            const QChar c = S[Pos];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && open == QLatin1Char('['))) {
                quote = c;
            } else if (c == open && open != close) {
                ++depth;
            } else if (c == close && --depth == 0) {
                return S.mid(start, Pos++ - start);
            }
        }
        Fail(QStringLiteral("нет закрывающей «%1»").arg(close));
    }

    // Nesting deeper than any real template needs is refused rather than risking the stack.
    struct TDepthGuard {
        // Nesting is limited to 200 levels across all guarded rules. The destructor undoes the
        // increment even when Fail throws out of the guarded rule.
        int& Depth;
        explicit TDepthGuard(int& d) : Depth(d)
        {
            if (++Depth > 200)
                Fail(QStringLiteral("слишком глубокая вложенность"));
        }
        ~TDepthGuard() { --Depth; }
    };
    int Depth = 0;

    TNodePtr Primary()
    {
        TDepthGuard guard(Depth);
        Skip();
        if (Pos >= S.size())
            Fail(QStringLiteral("выражение оборвано"));
        const QChar c = S[Pos];
        if (c == QLatin1Char('(')) {
            ++Pos;
            TNodePtr n = Or();
            if (!Symbol(")"))
                Fail(QStringLiteral("нет закрывающей скобки"));
            return n;
        }
        if (c == QLatin1Char('<')) {
            ++Pos;
            const QString inner = Enclosed(QLatin1Char('<'), QLatin1Char('>'));
            QString ds, field;
            // <Set."Field"> becomes a field; any other text in angle brackets becomes a name, so
            // <Date> asks the context for Date.
            if (SplitFieldReference(inner, &ds, &field))
                return FieldNode(ds, field);
            if (inner.trimmed().isEmpty())
                Fail(QStringLiteral("пустое имя в угловых скобках"));
            return NameNode(inner);
        }
        if (c == QLatin1Char('[')) {
            ++Pos;
            const QString inner = Enclosed(QLatin1Char('['), QLatin1Char(']'));
            QString ds, field;
            if (SplitFieldReference(inner, &ds, &field))
                return FieldNode(ds, field);
            // The inner text is parsed by a sub-parser that shares the field list and page flag
            // and starts at the current depth. Its aggregate calls are copied here so that Parse
            // sees them.
            TParser sub(inner, Fields, PageDependent);
            sub.Depth = Depth;
            TNodePtr n = sub.ParseAll();
            AggregateCalls.insert(AggregateCalls.end(), sub.AggregateCalls.begin(), sub.AggregateCalls.end());
            return n;
        }
        // A '#' starts a string too, as a character code such as #13.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return Literal(StringLiteral());
        // A number may start with a point, so .5 is read as 0.5.
        if (c.isDigit() || (c == QLatin1Char('.') && Pos + 1 < S.size() && S[Pos + 1].isDigit()))
            return Literal(Number());
        // A '$' starts a hexadecimal number: $1F is 31. A '$' with no digits after it fails,
        // because the empty text does not convert.
        if (c == QLatin1Char('$')) {
            const qsizetype start = ++Pos;
            while (Pos < S.size() && isxdigit(S[Pos].toLatin1()))
                ++Pos;
            bool ok = false;
            const qlonglong v = S.mid(start, Pos - start).toLongLong(&ok, 16);
            if (!ok)
                Fail(QStringLiteral("неверное шестнадцатеричное число"));
            return Literal(v);
        }
        // An identifier may end in one '#', as in Page#.
        if (IsIdentStart(c)) {
            const qsizetype start = Pos;
            while (Pos < S.size() && IsIdentChar(S[Pos]))
                ++Pos;
            if (Pos < S.size() && S[Pos] == QLatin1Char('#'))
                ++Pos;
            const QString ident = S.mid(start, Pos - start);
            // DataSet."Field" without angle brackets.
            if (S.mid(Pos, 2) == QLatin1String(".\"")) {
                Pos += 2;
                const qsizetype close = S.indexOf(QLatin1Char('"'), Pos);
                if (close < 0)
                    Fail(QStringLiteral("нет закрывающей кавычки имени поля"));
                const QString field = S.mid(Pos, close - Pos);
                Pos = close + 1;
                return FieldNode(ident, field);
            }
            // True, False and Null are literals in any case. They are checked before the call
            // test, so none of them can name a function.
            if (ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return Literal(true);
            if (ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return Literal(false);
            if (ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
                return Literal(QVariant());
            if (Symbol("(")) {
                std::vector<TNodePtr> args;
                // An empty argument list is accepted, as in F(). The arguments are separated by
                // commas, and each is a full expression.
                if (!Symbol(")")) {
                    do
                        args.push_back(Or());
                    while (Symbol(","));
                    if (!Symbol(")"))
                        Fail(QStringLiteral("нет закрывающей скобки после аргументов %1").arg(ident));
                }
                TNodePtr call = Make(TNodeKind::Call, ident, std::move(args));
                if (IsAggregate(ident)) {
                    // COUNT(Band), the others (value, Band); an optional flags number last.
                    const size_t bandAt = ident.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0 ? 0 : 1;
                    if (call->Args.size() < bandAt + 1 || call->Args.size() > bandAt + 2 ||
                        call->Args[bandAt]->Kind != TNodeKind::Name)
                        Fail(QStringLiteral("%1 ожидает %2имя бэнда данных").arg(
                            ident, bandAt ? QStringLiteral("значение и ") : QString()));
                    AggregateCalls.push_back(call);
                }
                return call;
            }
            return NameNode(ident);
        }
        Fail(QStringLiteral("непонятный символ «%1»").arg(c));
    }

    // Adjacent pieces join into one string: 'a'#13'b' gives a, a carriage return, then b. A
    // doubled quote stands for one, so 'it''s' gives it's.
    QString StringLiteral()
    {
        QString out;
        for (;;) {
            if (Pos < S.size() && S[Pos] == QLatin1Char('\'')) {
                ++Pos;
                for (;;) {
                    if (Pos >= S.size())
                        Fail(QStringLiteral("строка не закрыта кавычкой"));
                    if (S[Pos] == QLatin1Char('\'')) {
                        if (Pos + 1 < S.size() && S[Pos + 1] == QLatin1Char('\'')) {
                            out += QLatin1Char('\'');
                            Pos += 2;
                            continue;
                        }
                        ++Pos;
                        break;
                    }
                    out += S[Pos++];
                }
            } else if (Pos < S.size() && S[Pos] == QLatin1Char('#')) {
                // Character code: #13, #$0D.
                ++Pos;
                // Both #13 and #$0D give code 13. Missing digits, or a code above 0xFFFF, fail.
                const bool hex = Pos < S.size() && S[Pos] == QLatin1Char('$');
                if (hex)
                    ++Pos;
                const qsizetype start = Pos;
                while (Pos < S.size() && (hex ? isxdigit(S[Pos].toLatin1()) : S[Pos].isDigit()))
                    ++Pos;
                bool ok = false;
                const uint code = S.mid(start, Pos - start).toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0xFFFF)
                    Fail(QStringLiteral("неверный код символа"));
                out += QChar(char16_t(code));
            } else {
                return out;
            }
        }
    }

    // Digits alone give a 64-bit integer; a fraction or exponent gives a double. An integer too
    // large for 64 bits falls back to a double. In "1e" the 'e' is left unread, and ParseAll then
    // fails on it.
    QVariant Number()
    {
        const qsizetype start = Pos;
        while (Pos < S.size() && S[Pos].isDigit())
            ++Pos;
        bool real = false;
        if (Pos + 1 < S.size() && S[Pos] == QLatin1Char('.') && S[Pos + 1].isDigit()) {
            real = true;
            ++Pos;
            while (Pos < S.size() && S[Pos].isDigit())
                ++Pos;
        }
        if (Pos < S.size() && (S[Pos] == QLatin1Char('e') || S[Pos] == QLatin1Char('E'))) {
            qsizetype p = Pos + 1;
            if (p < S.size() && (S[p] == QLatin1Char('+') || S[p] == QLatin1Char('-')))
                ++p;
            if (p < S.size() && S[p].isDigit()) {
                real = true;
                Pos = p;
                while (Pos < S.size() && S[Pos].isDigit())
                    ++Pos;
            }
        }
        const QString t = S.mid(start, Pos - start);
        if (!real) {
            bool ok = false;
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                return v;
        }
        return t.toDouble();
    }
};

// --- evaluation ------------------------------------------------------------------------------

bool IsText(const QVariant& v)
{
    // Only a QString value counts as text. Other types convert to text only where the evaluator
    // asks for it.
    return v.typeId() == QMetaType::QString;
}

bool IsInteger(const QVariant& v)
{
    return IsNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool IsDate(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// Null counts as 0 and True as -1. A date counts as its day count. A text is read with its comma
// turned into a point, so " 3,5 " gives 3.5; any other text fails.
double ToNumber(const QVariant& v, const TFormatSettings&)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;   // Delphi's True is -1 in arithmetic
    if (IsNumeric(v))
        return v.toDouble();
    if (IsDate(v))
        return ToDayCount(*ValueToDateTime(v));
    QString t = v.toString().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        Fail(QStringLiteral("«%1» не является числом").arg(v.toString()));
    return d;
}

// Null, the empty text and 'False' give false, and 'True' gives true, each in any case. Numbers
// are true when not zero. Any other text or type fails.
bool ToBool(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (IsNumeric(v))
        return v.toDouble() != 0;
    if (IsText(v)) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
    }
    Fail(QStringLiteral("«%1» не является логическим значением").arg(v.toString()));
}

// A whole number for div, mod, IntToStr and Copy; values beyond 64 bits are refused.
qlonglong ToInteger(double d)
{
    // 9.2e18 lies just below 2^63, so the conversion fits a qlonglong. Truncation goes toward
    // zero: -2.7 gives -2.
    if (!std::isfinite(d) || std::abs(d) >= 9.2e18)
        Fail(QStringLiteral("число %1 слишком велико").arg(d));
    return qlonglong(std::trunc(d));
}

QVariant NumberResult(double d, bool integer)
{
    if (!std::isfinite(d))
        Fail(QStringLiteral("результат не является числом"));
    // Integer results stay qlonglong only below 9.0e15, inside the range where a double holds
    // every whole number exactly. Larger results stay doubles.
    if (integer && std::abs(d) < 9.0e15)
        return qlonglong(d);
    return d;
}

int Compare(const QVariant& a, const QVariant& b, const TFormatSettings& s)
{
    // Numbers, booleans and dates compare by value, so True is less than False (-1 against 0). Any
    // pair with another type compares as texts, by character codes.
    const auto numeric = [](const QVariant& v) {
        return IsNumeric(v) || v.typeId() == QMetaType::Bool || IsDate(v);
    };
    if (numeric(a) && numeric(b)) {
        const double x = ToNumber(a, s), y = ToNumber(b, s);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Null compares as the empty text, as templates test a missing value against ''.
    return ValueToText(a, s).compare(ValueToText(b, s));
}

// Evaluates a tree on request. It holds the context and its format settings only for the duration
// of one Evaluate call.
class TEvaluator
{
public:
    TEvaluator(TExpressionContext& c) : Ctx(c), Fmt(c.Format()) {}

    QVariant Eval(const TExpressionNode& n)
    {
        switch (n.Kind) {
        case TNodeKind::Literal:
            return n.Value;
        case TNodeKind::Field: {
            bool known = true;
            // FieldValue and NameValue report an unknown data set or name through `known`. That
            // turns into an evaluation error, not an empty value.
            QVariant v = Ctx.FieldValue(n.A, n.B, &known);
            if (!known)
                Fail(QStringLiteral("неизвестный набор данных «%1»").arg(n.A));
            return v;
        }
        case TNodeKind::Name: {
            bool known = true;
            QVariant v = Ctx.NameValue(n.A, &known);
            if (!known)
                Fail(QStringLiteral("неизвестное имя «%1»").arg(n.A));
            return v;
        }
        case TNodeKind::Unary: {
            const QVariant v = Eval(*n.Args[0]);
            // On an integer, not is the bitwise complement: not 0 gives -1, which matches True
            // counting as -1. On any other value, not is logical.
            if (n.A == QLatin1String("not")) {
                if (IsInteger(v))
                    return ~v.toLongLong();
                return !ToBool(v);
            }
            // Negating a missing value gives a missing value, not 0.
            if (v.isNull())
                return QVariant();
            return NumberResult(-ToNumber(v, Fmt), IsInteger(v));
        }
        case TNodeKind::Binary:
            return Binary(n);
        case TNodeKind::Call:
            return Call(n);
        }
        return QVariant();
    }

private:
    TExpressionContext& Ctx;
    const TFormatSettings& Fmt;

    QVariant Binary(const TExpressionNode& n)
    {
        const QString& op = n.A;
        if (op == QLatin1String("and") || op == QLatin1String("or")) {
            const QVariant l = Eval(*n.Args[0]);
            const bool isAnd = op == QLatin1String("and");
            // When the left side is an integer, and/or work bitwise on both sides: 6 and 3 gives
            // 2. Otherwise they short-circuit, so in False and X, X is never evaluated.
            if (!IsInteger(l)) {
                // Short-circuit, as the script language does for booleans.
                const bool lb = ToBool(l);
                if (isAnd && !lb)
                    return false;
                if (!isAnd && lb)
                    return true;
                return ToBool(Eval(*n.Args[1]));
            }
            const QVariant r = Eval(*n.Args[1]);
            return isAnd ? (l.toLongLong() & r.toLongLong()) : (l.toLongLong() | r.toLongLong());
        }
        const QVariant l = Eval(*n.Args[0]);
        const QVariant r = Eval(*n.Args[1]);
        if (op == QLatin1String("xor"))
            return IsInteger(l) && IsInteger(r) ? QVariant(l.toLongLong() ^ r.toLongLong())
                                                : QVariant(ToBool(l) != ToBool(r));
        if (op == QLatin1String("=")) return Compare(l, r, Fmt) == 0;
        if (op == QLatin1String("<>")) return Compare(l, r, Fmt) != 0;
        if (op == QLatin1String("<")) return Compare(l, r, Fmt) < 0;
        if (op == QLatin1String(">")) return Compare(l, r, Fmt) > 0;
        if (op == QLatin1String("<=")) return Compare(l, r, Fmt) <= 0;
        if (op == QLatin1String(">=")) return Compare(l, r, Fmt) >= 0;
        // When either side of '+' is a text, '+' joins the two as texts, so 'N' + 5 gives N
        // followed by the text of 5.
        if (op == QLatin1String("+") && (IsText(l) || IsText(r)))
            return ValueToText(l, Fmt) + ValueToText(r, Fmt);
        if (l.isNull() || r.isNull())
            return QVariant();   // a missing value stays missing in arithmetic
        const bool ints = IsInteger(l) && IsInteger(r);
        const double x = ToNumber(l, Fmt), y = ToNumber(r, Fmt);
        if (op == QLatin1String("+")) return NumberResult(x + y, ints);
        if (op == QLatin1String("-")) return NumberResult(x - y, ints);
        if (op == QLatin1String("*")) return NumberResult(x * y, ints);
        // Only y is checked here. A divisor such as 0.5 passes, then truncates to 0 in ToInteger
        // and fails at the second check.
        if (y == 0 && (op == QLatin1String("/") || op == QLatin1String("div") || op == QLatin1String("mod")))
            Fail(QStringLiteral("деление на ноль"));
        // '/' always gives a double: 7 / 2 is 3.5, and even 4 / 2 is 2.0.
        if (op == QLatin1String("/")) return NumberResult(x / y, false);
        const qlonglong a = ToInteger(x), b = ToInteger(y);
        if (b == 0)
            Fail(QStringLiteral("деление на ноль"));
        // div and mod follow C++ truncation: -7 div 2 is -3 and -7 mod 2 is -1.
        return op == QLatin1String("div") ? a / b : a % b;
    }

    QString Text(const TExpressionNode& n, size_t i) { return ValueToText(Eval(*n.Args[i]), Fmt); }
    double Num(const TExpressionNode& n, size_t i) { return ToNumber(Eval(*n.Args[i]), Fmt); }

    QVariant Call(const TExpressionNode& n)
    {
        const QString f = n.A.toLower();
        // The value of an aggregate comes from the context, which finds it by the call node's
        // address. That is the same Id that TAggregateFactory recorded for it.
        if (IsAggregate(f)) {
            bool known = false;
            QVariant v = Ctx.AggregateValue(&n, &known);
            if (!known)
                Fail(QStringLiteral("%1 здесь не вычисляется").arg(n.A));
            return v;
        }
        const TFunction* function = FindFunction(f);
        if (!function)
            Fail(QStringLiteral("функция %1 не поддерживается").arg(n.A));
        // The argument count must match exactly. There are no optional arguments.
        if (n.Args.size() != function->Arity)
            Fail(QStringLiteral("%1 ожидает аргументов: %2").arg(n.A).arg(function->Arity));
        return (this->*function->Handler)(n);
    }

    // The functions a template may call: name (lower case), number of arguments, handler.
    // Aggregates are not here: the run counts them over the rows of a band.
    struct TFunction {
        // The handler is a member pointer, so each call runs on the current evaluator and its
        // context.
        QLatin1StringView Name;
        size_t Arity;
        QVariant (TEvaluator::*Handler)(const TExpressionNode&);
    };

    static const TFunction* FindFunction(const QString& lowerName)
    {
        static const TFunction functions[] = {
            {QLatin1StringView("iif"), 3, &TEvaluator::Iif},
            {QLatin1StringView("formatfloat"), 2, &TEvaluator::FormatFloat},
            {QLatin1StringView("formatdatetime"), 2, &TEvaluator::FormatDateTime},
            {QLatin1StringView("inttostr"), 1, &TEvaluator::IntToStr},
            {QLatin1StringView("floattostr"), 1, &TEvaluator::FloatToStr},
            {QLatin1StringView("strtoint"), 1, &TEvaluator::StrToInt},
            {QLatin1StringView("strtofloat"), 1, &TEvaluator::StrToFloat},
            {QLatin1StringView("datetostr"), 1, &TEvaluator::DateToStr},
            {QLatin1StringView("timetostr"), 1, &TEvaluator::TimeToStr},
            {QLatin1StringView("datetimetostr"), 1, &TEvaluator::DateTimeToStr},
            {QLatin1StringView("copy"), 3, &TEvaluator::Copy},
            {QLatin1StringView("length"), 1, &TEvaluator::Length},
            {QLatin1StringView("pos"), 2, &TEvaluator::Pos},
            {QLatin1StringView("trim"), 1, &TEvaluator::Trim},
            {QLatin1StringView("uppercase"), 1, &TEvaluator::UpperCase},
            {QLatin1StringView("lowercase"), 1, &TEvaluator::LowerCase},
            {QLatin1StringView("round"), 1, &TEvaluator::Round},
            {QLatin1StringView("int"), 1, &TEvaluator::Int},
            {QLatin1StringView("frac"), 1, &TEvaluator::Frac},
            {QLatin1StringView("abs"), 1, &TEvaluator::Abs},
        };
        for (const TFunction& function : functions)
            if (lowerName == function.Name)
                return &function;
        return nullptr;
    }

    QVariant Iif(const TExpressionNode& n)
    {
        // Only the chosen branch is evaluated, so the other branch may fail or refer to an unknown
        // name without harm.
        return ToBool(Eval(*n.Args[0])) ? Eval(*n.Args[1]) : Eval(*n.Args[2]);
    }

    QVariant FormatFloat(const TExpressionNode& n)
    {
        // A missing value formats as the empty text. The pattern is the first argument, and it is
        // evaluated only when the value is present.
        const QVariant v = Eval(*n.Args[1]);
        if (v.isNull())
            return QString();
        return FormatFloatPattern(Text(n, 0), ToNumber(v, Fmt), Fmt);
    }

    QVariant FormatDateTime(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[1]);
        if (v.isNull())
            return QString();
        return FormatDateTimePattern(Text(n, 0), DateOf(v));
    }

    QVariant IntToStr(const TExpressionNode& n) { return QString::number(ToInteger(Num(n, 0))); }

    QVariant FloatToStr(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[0]);
        // A Float value is passed on unchanged; any other value becomes a double first. The
        // resulting type controls how ValueToText renders it.
        return ValueToText(v.typeId() == QMetaType::Float ? v : QVariant(ToNumber(v, Fmt)), Fmt);
    }

    QVariant StrToInt(const TExpressionNode& n)
    {
        bool ok = false;
        // Only plain integer text is accepted: " 12 " gives 12, while "3,5" and "1e3" fail.
        // StrToFloat, through ToNumber, accepts a comma.
        const QString t = Text(n, 0).trimmed();
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            Fail(QStringLiteral("«%1» не является целым числом").arg(t));
        return v;
    }

    QVariant StrToFloat(const TExpressionNode& n) { return ToNumber(Text(n, 0), Fmt); }

    // A date argument: a text is not taken for a date.
    static QDateTime DateOf(const QVariant& v)
    {
        // A text is refused even when it looks like a date, so DateToStr('01.02.2020') fails.
        const auto dt = IsText(v) ? std::nullopt : ValueToDateTime(v);
        if (!dt)
            Fail(QStringLiteral("«%1» не является датой").arg(v.toString()));
        return *dt;
    }

    QVariant DateToStr(const TExpressionNode& n)
    {
        return DateOf(Eval(*n.Args[0])).date().toString(QStringLiteral("dd.MM.yyyy"));
    }

    QVariant TimeToStr(const TExpressionNode& n)
    {
        return DateOf(Eval(*n.Args[0])).time().toString(QStringLiteral("hh:mm:ss"));
    }

    QVariant DateTimeToStr(const TExpressionNode& n) { return ValueToText(DateOf(Eval(*n.Args[0])), Fmt); }

    QVariant Copy(const TExpressionNode& n)
    {
        const QString s = Text(n, 0);
        // Positions are 1-based. Copy('abcdef', 2, 3) gives "bcd". A start of 0 or less counts as
        // 1, so Copy('abc', 0, 2) gives "ab". A start past the end, or a count of 0 or less, gives
        // the empty text.
        const qlonglong from = ToInteger(Num(n, 1)), count = ToInteger(Num(n, 2));
        if (count <= 0 || from > s.size())
            return QString();
        const qlonglong start = std::max<qlonglong>(from, 1) - 1;
        return s.mid(start, count);
    }

    QVariant Length(const TExpressionNode& n) { return qlonglong(Text(n, 0).size()); }
    // The position is 1-based, with 0 meaning not found. Pos('c', 'abc') gives 3, and a miss gives
    // -1 + 1 = 0. The text searched is the second argument.
    QVariant Pos(const TExpressionNode& n) { return qlonglong(Text(n, 1).indexOf(Text(n, 0)) + 1); }
    QVariant Trim(const TExpressionNode& n) { return Text(n, 0).trimmed(); }
    QVariant UpperCase(const TExpressionNode& n) { return Text(n, 0).toUpper(); }
    QVariant LowerCase(const TExpressionNode& n) { return Text(n, 0).toLower(); }

    // The numeric functions keep a missing value missing.
    QVariant Round(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[0]);
        if (v.isNull())
            return QVariant();
        // Under the default rounding mode, 2.5 rounds to 2 and 3.5 to 4. The result is a qlonglong
        // below 9.0e15.
        return NumberResult(std::nearbyint(ToNumber(v, Fmt)), true);   // ties to even, as the script language
    }

    QVariant Int(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[0]);
        if (v.isNull())
            return QVariant();
        // Returns a double even for an integer argument, whereas Abs keeps an integer an integer.
        return std::trunc(ToNumber(v, Fmt));
    }

    QVariant Frac(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[0]);
        if (v.isNull())
            return QVariant();
        const double d = ToNumber(v, Fmt);
        return d - std::trunc(d);
    }

    QVariant Abs(const TExpressionNode& n)
    {
        const QVariant v = Eval(*n.Args[0]);
        if (v.isNull())
            return QVariant();
        const double d = ToNumber(v, Fmt);
        return IsInteger(v) ? QVariant(qlonglong(std::abs(d))) : QVariant(std::abs(d));
    }
};

} // namespace

// --- public ----------------------------------------------------------------------------------

class TAggregateFactory
{
public:
    static std::shared_ptr<std::vector<TAggregateReference>> Make(const std::vector<TNodePtr>& calls)
    {
        // Builds one reference per collected call. Each reference's Id is the call node's address,
        // so it stays valid as long as the expression's tree holds that node.
        auto refs = std::make_shared<std::vector<TAggregateReference>>();
        for (const TNodePtr& call : calls) {
            TAggregateReference r;
            r.Function = call->A.toUpper();
            r.Id = call.get();
            const size_t bandAt = r.Function == QLatin1String("COUNT") ? 0 : 1;
            // The band is the name in the band argument, which the parser has already checked to
            // be a Name node. For SUM and the others, Argument holds the value expression.
            r.Band = call->Args[bandAt]->A;
            if (bandAt == 1) {
                r.Argument.Root = call->Args[0];
                r.Argument.Text = r.Function;
            }
            // Only a literal flags number is read. In SUM(<x>, D, 2), bit 2 makes the total
            // running. A computed flags argument is ignored.
            if (call->Args.size() > bandAt + 1 && call->Args[bandAt + 1]->Kind == TNodeKind::Literal)
                r.Running = (call->Args[bandAt + 1]->Value.toLongLong() & 2) != 0;
            refs->push_back(std::move(r));
        }
        return refs;
    }
};

const std::vector<TAggregateReference>& TExpression::Aggregates() const
{
    // Expressions without aggregates share one static empty list.
    static const std::vector<TAggregateReference> none;
    return AggregateRefs ? *AggregateRefs : none;
}

bool SplitFieldReference(const QString& text, QString* dataSet, QString* field)
{
    // The data set name may contain no quotes, brackets or operators, and the field name sits in
    // double quotes. ` Party . "Number" ` gives Party and Number. An empty field name matches, but
    // an empty data set name does not.
    static const QRegularExpression re(QStringLiteral("^\\s*([^\"<>()'\\[\\]+*/=,]+?)\\s*\\.\\s*\"([^\"]*)\"\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    *dataSet = m.captured(1).trimmed();
    *field = m.captured(2);
    return !dataSet->isEmpty();
}

bool IsSystemVariable(const QString& name)
{
    static const char* const names[] = {"Page", "TotalPages", "Date", "Time", "Line", "CopyName"};
    // A trailing '#' is ignored and case does not matter, so "page#" counts as Page.
    QString n = name.trimmed();
    if (n.endsWith(QLatin1Char('#')))
        n.chop(1);
    for (const char* s : names)
        if (n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TExpression TExpression::Parse(const QString& text)
{
    TExpression e;
    e.Text = text;
    QString ds, field;
    // A lone field reference skips the parser and records its one field.
    if (SplitFieldReference(text, &ds, &field)) {
        auto n = std::make_shared<TExpressionNode>();
        n->Kind = TNodeKind::Field;
        n->A = ds;
        n->B = field;
        e.Root = n;
        e.FieldRefs.emplace_back(ds, field);
        return e;
    }
    try {
        TParser p(text, e.FieldRefs, e.PageDependent);
        e.Root = p.ParseAll();
        if (!p.AggregateCalls.empty())
            e.AggregateRefs = TAggregateFactory::Make(p.AggregateCalls);
    } catch (const TEvalError& err) {
        e.Error = err.Text;
        // After a parse error, Root stays null and no fields are reported. The text is kept for
        // the whole-name lookup in Evaluate.
        e.FieldRefs.clear();
    }
    // An empty or blank text gets its own error in place of the parser's.
    if (text.trimmed().isEmpty())
        e.Error = QStringLiteral("пустое выражение");
    return e;
}

QVariant TExpression::Evaluate(TExpressionContext& context, QString* error) const
{
    // A name with spaces or punctuation ("Атм. давление, мм.рт.ст.") is taken whole.
    const QString whole = Text.trimmed();
    // A root that is an operator or call, or a failed parse, may really be one name with spaces or
    // punctuation. "Атм. давление" fails to parse, and "a-b" parses as a subtraction, yet either
    // one is taken whole when the context knows that name.
    if ((!Root || Root->Kind == TNodeKind::Unary || Root->Kind == TNodeKind::Binary ||
         Root->Kind == TNodeKind::Call) &&
        !whole.isEmpty() && context.HasName(whole)) {
        bool known = true;
        return context.NameValue(whole, &known);
    }
    // With no tree, the error stored by Parse is passed on.
    if (!Root) {
        if (error)
            *error = Error;
        return QVariant();
    }
    try {
        TEvaluator ev(context);
        return ev.Eval(*Root);
    } catch (const TEvalError& err) {
        if (error)
            *error = err.Text;
        return QVariant();
    }
}

bool TTextTemplate::HasExpressions() const
{
    return std::any_of(Parts.begin(), Parts.end(), [](const TPart& p) { return p.IsExpression; });
}

// Splits text into literal and expression parts: "Итого: [SUM(<x>, D)] руб." gives a literal, an
// expression and a literal. Nested brackets are counted, so "[a[b]]" is one expression, a[b].
// Single and double quotes both hide brackets.
TTextTemplate TTextTemplate::Parse(const QString& text)
{
    TTextTemplate t;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            t.Parts.push_back({literal, false, {}});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('[')) {
            literal += text[i];
            continue;
        }
        // Find the matching bracket; quotes inside an expression hide brackets.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        // An unclosed bracket ends the scan. The rest, from the '[' on, is kept as literal text
        // and is also stored in Unterminated, so "Цена [x" prints as it stands.
        if (j >= text.size()) {
            t.Unterminated = text.mid(i);
            literal += t.Unterminated;
            break;
        }
        flush();
        const QString source = text.mid(i + 1, j - i - 1);
        // An expression part is added even when its parse failed; its TExpression carries the
        // error for the caller to report.
        t.Parts.push_back({source, true, TExpression::Parse(source)});
        i = j;
    }
    flush();
    return t;
}
