#pragma once
// The search panel of the process list: process number, a date range and the process
// type and kind. "Поиск" turns what is entered into the list filter.

#include "db/party_filter.h"

#include <QDateTime>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// What the operator entered.
struct TSearchInput {
    QString NumberText;
    bool ByDate = false;
    QDateTime Begin;
    QDateTime End;
    bool ByProcess = false;
    int TypeIndex = 0;      // 0 = "Любой"
    int KindIndex = 0;
};

// Puts the search into the filter. A number that is not a whole number is reported
// ("Номер поверки введен неправильно") and leaves the filter's number as it was; the
// rest of the search is taken all the same. A range whose first day is after its last
// is not a condition. The first day counts from its midnight, so that the processes of
// that day are found.
void ApplySearch(const TSearchInput& input, TPartyFilter& filter);

class TSearchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TSearchPanel(QWidget* parent = nullptr);

    // Both dates to now; type and kind lists filled and set to "Любой".
    void Reset(const QDateTime& now);
    TSearchInput Input() const;

    QLineEdit* NumberEdit() const { return Number; }
    QCheckBox* ByDateBox() const { return ByDate; }
    QDateTimeEdit* BeginEdit() const { return Begin; }
    QDateTimeEdit* EndEdit() const { return End; }
    QCheckBox* ByProcessBox() const { return ByProcess; }
    QComboBox* TypeBox() const { return Type; }
    QComboBox* KindBox() const { return Kind; }
    QPushButton* SearchButton() const { return Search; }

Q_SIGNALS:
    void SearchRequested();

private:
    QLineEdit* Number;
    QCheckBox* ByDate;
    QDateTimeEdit* Begin;
    QDateTimeEdit* End;
    QCheckBox* ByProcess;
    QComboBox* Type;
    QComboBox* Kind;
    QPushButton* Search;
};
