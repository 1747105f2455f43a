#pragma once
// "Выгрузка во ФГИС «Аршин»": the results of the process under the cursor or of the
// processes of a period into the registry's upload file. Every result is checked first;
// with gaps nothing is written unless the operator chose to write the complete ones; a
// channel exported before goes again only when the operator says so.

#include "model/channel.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class TDatabase;

class TArshinExportDialog : public QDialog
{
    Q_OBJECT
public:
    // `selected`: the process under the cursor (0: none, only a period can be chosen);
    // the period starts as `from` .. `to`.
    TArshinExportDialog(TDatabase& database, TRowId selected, const QDate& from, const QDate& to,
                        QWidget* parent = nullptr);

    QRadioButton* SelectedChoice() const { return Selected; }
    QRadioButton* PeriodChoice() const { return Period; }
    QDateEdit* FromDate() const { return From; }
    QDateEdit* ToDate() const { return To; }
    QCheckBox* WithProtocolBox() const { return WithProtocol; }
    QCheckBox* SkipIncompleteBox() const { return SkipIncomplete; }
    QLineEdit* FileField() const { return File; }

    // Checks, asks and writes; stays open when nothing was written.
    void accept() override;

private:
    void ChooseFile();

    TDatabase& Database;
    TRowId SelectedId;
    QRadioButton* Selected;
    QRadioButton* Period;
    QDateEdit* From;
    QDateEdit* To;
    QCheckBox* WithProtocol;
    QCheckBox* SkipIncomplete;
    QLineEdit* File;
};
