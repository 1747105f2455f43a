#pragma once
// "Лаборатория": the laboratory that signs the protocols (organisation, laboratory,
// accreditation, address, default procedure, head of the laboratory) and how it numbers
// its protocols ("{N}/{YYYY}"). The shipped
// templates print it in every protocol's heading and signatures.

#include "model/laboratory.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TLaboratoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLaboratoryDialog(const TLaboratoryIdentity& identity, QWidget* parent = nullptr);
    TLaboratoryIdentity Identity() const;
    QLineEdit* Field(int index) const { return Fields[index]; }
    static constexpr int kFieldCount = 7;
    static constexpr int kPatternField = 6;
    // The verification-mark cipher and the marks a fit instrument gets by default.
    QLineEdit* CipherField() const { return Cipher; }
    QCheckBox* MarkPassportBox() const { return MarkPassport; }
    QCheckBox* MarkInstrumentBox() const { return MarkInstrument; }

    // Refuses (with a warning) a text the database cannot hold, a number pattern that
    // would not number protocols apart and a cipher that is not one to three capital
    // Cyrillic letters.
    void accept() override;

private:
    QLineEdit* Fields[kFieldCount] = {};
    QLineEdit* Cipher = nullptr;
    QCheckBox* MarkPassport = nullptr;
    QCheckBox* MarkInstrument = nullptr;
};

// Shows the dialog over the identity in the settings file and keeps what the operator
// confirms there. True when it was saved.
bool EditLaboratoryIdentity(QWidget* parent);
