#pragma once
// Which processes a protocol template prints. A template says so in its own variables,
// category "Шаблон": "Типы процессов" and "Виды процессов", each a list of codes
// ("1", "1, 5"): process types (1 verification, 2 series) and process kinds (1 unified
// signal, 2 thermocouples, 3 and 4 resistance thermometers, 5 multifunction instruments).
// A list that is missing or empty allows every code; a template without either list
// fits every process. "Предлагать" '0' keeps a template that fits (an individual
// characteristic beside the verification protocol) from being proposed for the process.

#include <QList>
#include <QString>

#include <cstdint>

class TCalibrator;
class TReportTemplate;

struct TTemplateScope {
    QList<int> Types;
    QList<int> Kinds;
    bool Proposed = true;
    bool Declared() const { return !Types.isEmpty() || !Kinds.isEmpty(); }
    // The protocol itself takes the number and is kept as issued; a template that is not
    // proposed (an individual characteristic beside the protocol) is an annex: it prints
    // afresh each time under the protocol's number, takes none and is never kept.
    bool IssuesProtocol() const { return Proposed; }
    bool Fits(uint8_t processType, uint8_t processKind) const;
    // "Поверка: ТП" or "Поверка, Серия измерений: универсальный вход, ТП" for the operator.
    QString Description() const;
};

QString TemplateScopeCategory();
QString TemplateScopeTypesName();
QString TemplateScopeKindsName();
QString TemplateScopeProposedName();

TTemplateScope TemplateScopeOf(const TReportTemplate& report);
// The scope a template file declares; an unreadable file declares nothing.
TTemplateScope TemplateScopeOfFile(const QString& path);

// The template in `folder` made for processes of this type and kind: the first by file
// name among those that declare a scope, fit and are proposed; empty when none does.
QString TemplateForProcess(const QString& folder, uint8_t processType, uint8_t processKind);

// What the operator is asked before printing a process with a template not made for it.
QString TemplateMismatchQuestion(const QString& templateName, const TTemplateScope& scope, uint8_t processType,
                                 uint8_t processKind);
