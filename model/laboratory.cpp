/*
 * Loads and saves the laboratory identity in the "Laboratory" group of a QSettings store, and
 * builds protocol numbers from the laboratory's pattern. The text fields go through a shared
 * key-to-member table, so load and save use the same keys. A pattern is first checked by
 * ProtocolNumberPatternRefusal; FormatProtocolNumber repeats that check and then replaces each
 * field while copying all other characters.
 */
#include "model/laboratory.h"

#include "model/settings_file.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("Laboratory");
const QString kPatternKey = QStringLiteral("ProtocolNumberPattern");
const QString kCipherKey = QStringLiteral("SignCipher");
const QString kMarkPassportKey = QStringLiteral("MarkPassport");
const QString kMarkInstrumentKey = QStringLiteral("MarkInstrument");

// Pairs a settings key with a member pointer, so adding a text field takes one row here and no
// change in load or save.
struct TField {
    const char* Key;
    QString TLaboratoryIdentity::*Member;
};
constexpr TField kFields[] = {
    {"Organisation", &TLaboratoryIdentity::Organisation}, {"Laboratory", &TLaboratoryIdentity::Laboratory},
    {"Accreditation", &TLaboratoryIdentity::Accreditation}, {"Address", &TLaboratoryIdentity::Address},
    {"Procedure", &TLaboratoryIdentity::Procedure},       {"Head", &TLaboratoryIdentity::Head},
};

} // namespace

TLaboratoryIdentity LoadLaboratoryIdentity(QSettings& settings)
{
    TLaboratoryIdentity identity;
    settings.beginGroup(kGroup);
    for (const TField& f : kFields)
        identity.*f.Member = settings.value(QLatin1String(f.Key)).toString();
    // A missing or blank pattern falls back to the default, so a loaded identity never has an
    // empty pattern.
    identity.NumberPattern = settings.value(kPatternKey).toString().trimmed();
    if (identity.NumberPattern.isEmpty())
        identity.NumberPattern = kDefaultProtocolNumberPattern;
    identity.SignCipher = settings.value(kCipherKey).toString().trimmed();
    // These defaults match the struct's own, so a settings file without the keys gives the same
    // marks as a fresh identity.
    identity.MarkPassport = settings.value(kMarkPassportKey, true).toBool();
    identity.MarkInstrument = settings.value(kMarkInstrumentKey, false).toBool();
    settings.endGroup();
    return identity;
}

void SaveLaboratoryIdentity(QSettings& settings, const TLaboratoryIdentity& identity)
{
    settings.beginGroup(kGroup);
    for (const TField& f : kFields)
        settings.setValue(QLatin1String(f.Key), (identity.*f.Member).trimmed());
    settings.setValue(kPatternKey, identity.NumberPattern.trimmed());
    settings.setValue(kCipherKey, identity.SignCipher.trimmed());
    settings.setValue(kMarkPassportKey, identity.MarkPassport);
    settings.setValue(kMarkInstrumentKey, identity.MarkInstrument);
    settings.endGroup();
    // Writes the values to storage at once, rather than when the QSettings object is destroyed.
    settings.sync();
}

TProcessRegistry RegistryOrLaboratoryDefaults(const TProcessRegistry& registry, const TLaboratoryIdentity& laboratory)
{
    if (registry.Stored)
        return registry;
    // Stored stays false, so the result still reads as not taken from the database.
    return TProcessRegistry{TVerificationKind::Periodic, laboratory.MarkPassport, laboratory.MarkInstrument, QString(), false};
}

TLaboratoryIdentity LoadLaboratoryIdentity()
{
    // Reading leaves no settings file behind where there was none.
    if (!QFileInfo::exists(SettingsFilePath()))
        return TLaboratoryIdentity();
    return LoadLaboratoryIdentity(*OpenSettingsFile());
}

namespace {

// The fields of a number pattern, each with what it stands for.
struct TNumberField {
    QString Name;
    QString (*Text)(int running, const QDate& date);
};

const TNumberField kNumberFields[] = {
    {QStringLiteral("{N}"), [](int running, const QDate&) { return QString::number(running); }},
    {QStringLiteral("{YYYY}"), [](int, const QDate& date) { return date.toString(QStringLiteral("yyyy")); }},
    {QStringLiteral("{YY}"), [](int, const QDate& date) { return date.toString(QStringLiteral("yy")); }},
    {QStringLiteral("{MM}"), [](int, const QDate& date) { return date.toString(QStringLiteral("MM")); }},
};

// Returns the first table field whose name starts at the position; nullptr when none does.
const TNumberField* FieldAt(const QString& pattern, qsizetype position)
{
    for (const TNumberField& field : kNumberFields)
        if (QStringView(pattern).mid(position).startsWith(field.Name))
            return &field;
    return nullptr;
}

} // namespace

QString ProtocolNumberPatternRefusal(const QString& pattern)
{
    const QString known = QStringLiteral("{N}, {YYYY}, {YY}, {MM}");
    if (!pattern.contains(QStringLiteral("{N}")))
        return QStringLiteral("Шаблон номера протокола должен содержать {N} — порядковый номер протокола.");
    // Only '{' is checked; a lone '}' or any other character is plain text.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1Char('{'))
            continue;
        const TNumberField* field = FieldAt(pattern, i);
        // The position in the message is 1-based for the operator; for example, "{N}/{X}" is
        // refused at position 5.
        if (!field)
            return QStringLiteral("В шаблоне номера протокола неизвестное поле с позиции %1. Допустимы поля %2.")
                .arg(i + 1)
                .arg(known);
        // Skips the rest of the field's name, since the loop's ++i supplies the last step.
        i += field->Name.size() - 1;
    }
    return QString();
}

std::optional<QString> FormatProtocolNumber(const QString& pattern, int running, const QDate& date)
{
    // A refused pattern, a running number of 0 or below, or an invalid date gives no number at
    // all.
    if (!ProtocolNumberPatternRefusal(pattern).isEmpty() || running <= 0 || !date.isValid())
        return std::nullopt;
    QString number;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // With the pattern "{N}-{MM}", running number 12 and a date in March, the output is
        // "12-03".
        if (const TNumberField* field = pattern.at(i) == QLatin1Char('{') ? FieldAt(pattern, i) : nullptr) {
            number += field->Text(running, date);
            i += field->Name.size() - 1;
        } else {
            number += pattern.at(i);
        }
    }
    // The length limit is checked after trimming, so surrounding spaces in the pattern do not
    // count toward the 40 characters.
    number = number.trimmed();
    if (number.isEmpty() || number.size() > kProtocolNumberLength)
        return std::nullopt;
    return number;
}
