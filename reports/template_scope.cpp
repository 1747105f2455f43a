/*
 * Reads which process types and kinds a template declares in its own variables and tests a process
 * against that scope. It also picks the first proposed template for a process from a folder and
 * words the scope and the mismatch question for the operator.
 */
#include "reports/template_scope.h"

#include "model/codes.h"
#include "reports/engine/template_io.h"
#include "reports/engine/template_model.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QList<int> DeclaredCodes(const TReportVariables& variables, const QString& name)
{
    QList<int> codes;
    const TReportVariable* v = variables.Find(name);
    if (!v)
        return codes;
    // Every run of digits is a code and anything else is a separator: "1, 5" and "1;5" both give
    // {1, 5}; a missing variable gives an empty list.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    auto it = number.globalMatch(v->Value.toString());
    while (it.hasNext())
        codes << it.next().captured().toInt();
    return codes;
}

QString Texts(const QList<int>& codes, int base)
{
    QStringList texts;
    for (int c : codes)
        texts << (base == Codes::ProcessKindBase ? Codes::KindInPhrase(c) : Codes::Text(base, uint8_t(c)));
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString TemplateScopeCategory()
{
    return QStringLiteral("Шаблон");
}

QString TemplateScopeTypesName()
{
    return QStringLiteral("Типы процессов");
}

QString TemplateScopeKindsName()
{
    return QStringLiteral("Виды процессов");
}

QString TemplateScopeProposedName()
{
    return QStringLiteral("Предлагать");
}

bool TTemplateScope::Fits(uint8_t processType, uint8_t processKind) const
{
    // Example: Types {1} with Kinds {} fits type 1 of any kind and rejects type 2.
    return (Types.isEmpty() || Types.contains(processType)) && (Kinds.isEmpty() || Kinds.contains(processKind));
}

QString TTemplateScope::Description() const
{
    return Codes::ProcessTitle(Texts(Types, Codes::ProcessTypeBase), Texts(Kinds, Codes::ProcessKindBase));
}

TTemplateScope TemplateScopeOf(const TReportTemplate& report)
{
    TTemplateScope scope{DeclaredCodes(report.Variables, TemplateScopeTypesName()),
                         DeclaredCodes(report.Variables, TemplateScopeKindsName())};
    // Only a list that is exactly {0} turns proposing off; "0, 1", a missing variable or any other
    // list keeps it on.
    scope.Proposed = DeclaredCodes(report.Variables, TemplateScopeProposedName()) != QList<int>{0};
    return scope;
}

TTemplateScope TemplateScopeOfFile(const QString& path)
{
    const TTemplateReadResult read = ReadTemplateFile(path);
    return read.Template ? TemplateScopeOf(*read.Template) : TTemplateScope();
}

QString TemplateForProcess(const QString& folder, uint8_t processType, uint8_t processKind)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        const TTemplateScope scope = TemplateScopeOfFile(path);
        // Files are read in name order and the first match wins; a template declaring no scope
        // fits everything yet is never picked here.
        if (scope.Declared() && scope.Proposed && scope.Fits(processType, processKind))
            return path;
    }
    return QString();
}

QString TemplateMismatchQuestion(const QString& templateName, const TTemplateScope& scope, uint8_t processType,
                                 uint8_t processKind)
{
    // Wraps the process's own codes in a one-code scope so that the same Description words both
    // sides.
    const TTemplateScope process{{processType}, {processKind}};
    return QStringLiteral("Шаблон «%1» предназначен для процессов «%2», а процесс — «%3».\n"
                          "Протокол может получиться неверным. Печатать по этому шаблону?")
        .arg(templateName, scope.Description(), process.Description());
}
