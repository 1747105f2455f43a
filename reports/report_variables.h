#pragma once
// The report variables of a verification process: one category and sixteen variables that
// templates print as [Имя] or use as <Имя> in expressions. Texts are published as
// expressions of the template language (a quoted literal), numbers and dates as values.

#include "model/calibrator.h"
#include "model/laboratory.h"

#include <QString>
#include <QStringList>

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

// Replaces the category "Параметры поверки" with the sixteen variables of `process`; the
// template's other categories and variables stay (a laboratory's own texts live there).
void PublishReportVariables(const TCalibrator& process, TReportVariables& variables);

// Who signs a protocol and what it is: the laboratory and, for the process, the
// protocol's number, the owner of the instruments and the procedure followed.
struct TProtocolIdentity {
    TLaboratoryIdentity Laboratory;
    QString Number;        // empty until the protocol is numbered
    QString Owner;
    QString Procedure;     // empty: the laboratory's default procedure
    // The certificates of the reference thermometer and thermocouple the protocol names.
    TReferenceCertificate Thermometer;
    TReferenceCertificate Thermocouple;
    QDate IssueDate;       // the day the number was given; null until then
};

// The identity of `process`'s protocol: the laboratory's, the process's own number, owner
// and procedure, and the certificates of the reference instruments it holds.
TProtocolIdentity ProtocolIdentityOf(const TCalibrator& process, const TLaboratoryIdentity& laboratory);
// "свидетельство № 12-345 действительно до 01.03.2026", as much of it as is known; empty
// when neither the number nor the validity is.
QString CertificateText(const TReferenceCertificate& certificate);

// The category of the protocol's identity, published beside "Параметры поверки".
QString ProtocolIdentityCategory();
// Its variable names, in the order they are published.
QStringList ProtocolIdentityVariableNames();
// Replaces that category with the identity's texts (as quoted literals).
void PublishProtocolIdentity(const TProtocolIdentity& identity, TReportVariables& variables);

// What the protocol states of how its results were obtained and judged, from the process:
// "Эталоны" (each standard its points used, one a line), "Правило принятия решения" (one
// line), "Неопределённость измерений" (what is said of U where no budget is made; empty
// where U is printed) and "Область действия результатов".
QString ProtocolStatementsCategory();
QStringList ProtocolStatementNames();
void PublishProtocolStatements(const TCalibrator& process, TReportVariables& variables);
