#pragma once
// The report variables of a verification process: one category and sixteen variables that
// templates print as [Имя] or use as <Имя> in expressions. Texts are published as
// expressions of the template language (a quoted literal), numbers and dates as values.

#include <QString>

class TCalibrator;
class TReportVariables;

// String ids of the category and of the variables, in the order they are published.
constexpr int kReportVariableCategoryId = 680;     // "Параметры поверки"
constexpr int kFirstReportVariableId = 681;        // "Дата поверки"
constexpr int kLastReportVariableId = 696;         // "Серийный номер прибора"

// A text as a literal of the template language: in single quotes, a quote inside doubled,
// so no name or serial can change what the expression does.
QString QuotedLiteral(const QString& text);

// An operator's initial: the first letter of a first name or patronymic and a full stop;
// an empty name gives an empty text rather than a lone full stop.
QString NameInitial(const QString& name);

// Removes every variable and publishes the category and the sixteen variables of `process`.
void PublishReportVariables(const TCalibrator& process, TReportVariables& variables);
