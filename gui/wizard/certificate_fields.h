#pragma once
// The certificate of a reference instrument as its directory editors show it: the number,
// the last day it is valid ("дд.мм.гггг"; left empty when not known), the registration
// number of the standard in the national register ("3.1.ZZZ.0001.2020") and the number of
// its type as a measuring instrument ("12345-06"); the last two may be left empty.

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;
struct TReferenceCertificate;

struct TCertificateFields {
    QLineEdit* Number = nullptr;
    QLineEdit* ValidUntil = nullptr;
    QLineEdit* RegisterNumber = nullptr;
    QLineEdit* TypeNumber = nullptr;
};

// Adds the four rows to `form`, filled from `certificate` and `typeNumber`.
TCertificateFields AddCertificateFields(QFormLayout* form, const TReferenceCertificate& certificate,
                                        const QString& typeNumber, QWidget* parent);

// Reads the rows into `certificate` and `typeNumber`; false after telling the operator what
// is wrong (a date that is not one, a text the database cannot hold), with the field
// focused and nothing taken over.
bool ReadCertificateFields(const TCertificateFields& fields, TReferenceCertificate& certificate, QString& typeNumber);
