#pragma once
// Expressions in memo texts: [DataSet."Field"], [<DataSet."Field">], variables, system
// variables, string and number literals, the operators of the template script language
// and a small set of functions. Expressions are parsed once and evaluated per row;
// nothing in a template is ever run beyond this.

#include "reports/engine/value_format.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// What names in an expression resolve to while a report is laid out.
class TExpressionContext
{
public:
    virtual ~TExpressionContext() = default;
    // The value of DataSet."Field"; `known` false when no such data set exists.
    virtual QVariant FieldValue(const QString& dataSet, const QString& field, bool* known) = 0;
    // A report variable or system variable; `known` false when there is none.
    virtual QVariant NameValue(const QString& name, bool* known) = 0;
    // Whether `name` as a whole names a variable (names may hold spaces and commas).
    virtual bool HasName(const QString& name) = 0;
    virtual const TFormatSettings& Format() const = 0;
    // The running value of an aggregate (SUM, COUNT, AVG, MIN, MAX over a band) by
    // the identifier of its reference; `known` false when the run keeps none.
    virtual QVariant AggregateValue(const void* id, bool* known)
    {
        (void)id;
        *known = false;
        return QVariant();
    }
};

// An aggregate in an expression: SUM(<value>, Band[, flags]), COUNT(Band[, flags]),
// AVG, MIN, MAX. The layout accumulates Argument over the rows of Band.
struct TAggregateReference;


struct TExpressionNode;
class TExpression;

class TExpression
{
public:
    TExpression() = default;
    // Parses the text inside one pair of brackets. A text that is, as a whole, a
    // variable name or DataSet."Field" needs no parsing; otherwise a parse error is
    // kept and reported when evaluated, unless the whole text turns out to be a name.
    static TExpression Parse(const QString& text);

    const QString& Source() const { return Text; }
    const QString& ParseError() const { return Error; }
    bool IsParsed() const { return Root != nullptr; }
    // True when the value depends on the page (Page#, TotalPages#).
    bool UsesPageNumbers() const { return PageDependent; }
    // Data set fields referenced, for checks against declared fields.
    const std::vector<std::pair<QString, QString>>& Fields() const { return FieldRefs; }
    // The aggregates in the expression.
    const std::vector<TAggregateReference>& Aggregates() const;
    // Unknown names, the functions not in the supported set, errors while computing
    // and a division by zero end in `error` (the value is then null).
    QVariant Evaluate(TExpressionContext& context, QString* error) const;

private:
    QString Text;
    QString Error;
    std::shared_ptr<const TExpressionNode> Root;
    std::vector<std::pair<QString, QString>> FieldRefs;
    std::shared_ptr<std::vector<TAggregateReference>> AggregateRefs;
    bool PageDependent = false;

    friend class TAggregateFactory;
};

struct TAggregateReference {
    QString Function;          // upper case: SUM, COUNT, AVG, MIN, MAX
    QString Band;              // name of the data band whose rows count
    TExpression Argument;      // the value summed (not parsed for COUNT)
    bool Running = false;      // flag 2: never reset
    const void* Id = nullptr;
};

// A memo text split into literal parts and [expressions]; brackets nest and brackets
// inside quoted strings do not count. An unclosed bracket keeps the rest as text.
struct TTextTemplate {
    struct TPart {
        QString Literal;        // text part, or the source of an expression part
        bool IsExpression = false;
        TExpression Expression;
    };
    std::vector<TPart> Parts;
    // The rest of the text from an opening bracket that is never closed (kept as text).
    QString Unterminated;
    bool HasExpressions() const;
    static TTextTemplate Parse(const QString& text);
};

// Splits DataSet."Field" (the data set name may hold spaces); false when it is not one.
bool SplitFieldReference(const QString& text, QString* dataSet, QString* field);
// Names of the system variables, compared ignoring case, without a trailing '#'.
bool IsSystemVariable(const QString& name);
