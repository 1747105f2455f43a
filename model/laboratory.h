#pragma once
// The laboratory that signs the protocols: its organisation, name, accreditation,
// address, the verification procedure it follows by default and the head of the
// laboratory. Entered once in "Лаборатория" and kept in the program's settings file.

#include "model/registry_record.h"

#include <QDate>
#include <QString>
#include <optional>

class QSettings;

// The protocol number pattern a laboratory starts with.
inline const QString kDefaultProtocolNumberPattern = QStringLiteral("{N}/{YYYY}");
// The longest protocol number the database keeps.
constexpr int kProtocolNumberLength = 40;

struct TLaboratoryIdentity {
    QString Organisation;
    QString Laboratory;
    QString Accreditation;     // number of the accreditation certificate
    QString Address;
    QString Procedure;         // the verification procedure a process follows unless it names its own
    QString Head;              // head of the laboratory, as signed on the protocol
    // How protocol numbers are written: a plain text with the fields {N} (the running
    // number), {YYYY}, {YY} and {MM} (year and month of the process date).
    QString NumberPattern = kDefaultProtocolNumberPattern;
    // The verification-mark cipher the registry knows the laboratory by (setting
    // SignCipher), and the marks a fit instrument gets unless its process says otherwise.
    QString SignCipher;
    bool MarkPassport = true;
    bool MarkInstrument = false;
    bool operator==(const TLaboratoryIdentity&) const = default;
};

// The registry's side of a process: the stored one, else a periodic verification with the
// laboratory's marks and no sticker.
TProcessRegistry RegistryOrLaboratoryDefaults(const TProcessRegistry& registry, const TLaboratoryIdentity& laboratory);

TLaboratoryIdentity LoadLaboratoryIdentity(QSettings& settings);
void SaveLaboratoryIdentity(QSettings& settings, const TLaboratoryIdentity& identity);
// The identity in the program's settings file.
TLaboratoryIdentity LoadLaboratoryIdentity();

// Why `pattern` cannot make protocol numbers, for the operator; empty when it can. It must
// hold {N} (so that no two protocols get the same number) and no field but the four known.
QString ProtocolNumberPatternRefusal(const QString& pattern);
// The protocol number `running` of a process of `date` written by `pattern`; nothing when
// the pattern is refused or the number is longer than the database keeps. The pattern is
// only ever read as text: the fields are replaced and everything else is copied.
std::optional<QString> FormatProtocolNumber(const QString& pattern, int running, const QDate& date);
