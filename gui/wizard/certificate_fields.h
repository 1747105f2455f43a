#pragma once
// The certificate of a reference instrument as its directory editors show it: the number
// and the last day it is valid ("дд.мм.гггг"; left empty when not known).

#include <QString>

class QFormLayout;
class QLineEdit;
class QWidget;
struct TReferenceCertificate;

struct TCertificateFields {
    QLineEdit* Number = nullptr;
    QLineEdit* ValidUntil = nullptr;
};

// Adds the two rows to `form`, filled from `certificate`.
TCertificateFields AddCertificateFields(QFormLayout* form, const TReferenceCertificate& certificate, QWidget* parent);

// Reads the rows into `certificate`; false after telling the operator what is wrong (a
// date that is not one, a text the database cannot hold), with the field focused.
bool ReadCertificateFields(const TCertificateFields& fields, TReferenceCertificate& certificate);
