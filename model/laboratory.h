#pragma once
// The laboratory that signs the protocols: its organisation, name, accreditation,
// address, the verification procedure it follows by default and the head of the
// laboratory. Entered once in "Лаборатория" and kept in the program's settings file.

#include <QString>

class QSettings;

struct TLaboratoryIdentity {
    QString Organisation;
    QString Laboratory;
    QString Accreditation;     // number of the accreditation certificate
    QString Address;
    QString Procedure;         // the verification procedure a process follows unless it names its own
    QString Head;              // head of the laboratory, as signed on the protocol
    bool operator==(const TLaboratoryIdentity&) const = default;
};

TLaboratoryIdentity LoadLaboratoryIdentity(QSettings& settings);
void SaveLaboratoryIdentity(QSettings& settings, const TLaboratoryIdentity& identity);
// The identity in the program's settings file.
TLaboratoryIdentity LoadLaboratoryIdentity();
