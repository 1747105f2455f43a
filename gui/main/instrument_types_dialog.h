#pragma once
// "Типы СИ": the directory of approved types of measuring instruments (name, number in the
// register of approved types, modifications, verification interval), entered once and
// chosen for each verified channel. Each change is stored when the operator saves it.

#include "model/registry_record.h"

#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class TDatabase;

class TInstrumentTypesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInstrumentTypesDialog(TDatabase& database, QWidget* parent = nullptr);

    QListWidget* List() const { return Types; }
    QLineEdit* NameField() const { return Name; }
    QLineEdit* NumberField() const { return Number; }
    QPlainTextEdit* ModificationsField() const { return Modifications; }
    QSpinBox* IntervalField() const { return Interval; }

    // The fields as a new type (the list's row is left).
    void StartNew();
    // Stores the fields as the chosen type, or as a new one; refuses an unnamed type and
    // an interval out of 1–240 months with a warning. True when stored.
    bool SaveCurrent();
    // Marks the chosen type deleted (channels keep naming it).
    bool DeleteCurrent();

private:
    void Reload(int32_t currentId);
    void Show(int row);

    TDatabase& Database;
    std::vector<TInstrumentType> Loaded;
    int32_t EditedId = 0;
    QListWidget* Types;
    QLineEdit* Name;
    QLineEdit* Number;
    QPlainTextEdit* Modifications;
    QSpinBox* Interval;
};
