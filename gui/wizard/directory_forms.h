#pragma once
// The shared directories: operators ("Список поверителей"), calibrator units ("Список
// приборов"), reference thermometers and thermocouples, generation channels. Each is a list
// with "Добавить", "Изменить", "Удалить" and "Выход" and an editor: a small one whose text
// fields must all be filled, or the record's own editor (the wizard's editors of reference
// instruments and generation channels), opened on a process that gives the device type.

#include "db/browse_query.h"
#include "gui/widgets/record_grid.h"
#include "gui/wizard/certificate_fields.h"
#include "process/record_actions.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFormLayout;
class QLineEdit;
class QPushButton;
class TCalibrator;
class TDatabase;

// An editor of a few text fields, all required.
class TTextRecordDialog : public QDialog
{
    Q_OBJECT
public:
    TTextRecordDialog(const QString& title, const QStringList& labels, const std::vector<int>& maxLengths,
                      const QStringList& texts, QWidget* parent = nullptr);

    // Adds the rows of a reference standard's certificate below the text fields (see
    // certificate_fields.h); "OK" then checks them too.
    void AddCertificate(const TReferenceCertificate& certificate, const QString& typeNumber);

    void accept() override;
    QStringList Texts() const;
    // What "OK" took from the certificate rows.
    const TReferenceCertificate& Certificate() const { return TakenCertificate; }
    const QString& TypeNumber() const { return TakenTypeNumber; }

    std::vector<QLineEdit*> Fields;
    QStringList Labels;
    TCertificateFields CertificateFields;   // empty unless AddCertificate was called

private:
    QFormLayout* Form = nullptr;
    TReferenceCertificate TakenCertificate;
    QString TakenTypeNumber;
};

// What a directory lists and which record actions store its records. The form reads its
// list afresh when the notices announce a change of its kind of record.
struct TDirectorySpec {
    QString Title;
    QString EditorTitle;
    QStringList FieldLabels;
    std::vector<int> MaxLengths;
    QString ExitHint;
    std::vector<TGridColumn> Columns;
    TRecordKind Record = TRecordKind::Manager;
    std::shared_ptr<TChangeNotices> Notices;
    // Reads the directory's rows into the form's list.
    std::function<bool(TBrowseQuery& list)> List;
    std::function<bool(int id, QStringList& texts)> Load;
    std::function<TRecordOutcome(const QStringList& texts)> Insert;
    // `reason`: the amendment's, when issued protocols name the record as a standard.
    std::function<TRecordOutcome(const QStringList& texts, int id, const QString& reason)> Update;
    std::function<TRecordOutcome(int id)> Delete;
    // A directory whose records have an editor of their own: opens it on the record `id`
    // (0: a new one) over `parent` and stores what the operator confirmed; nothing when he
    // cancelled. When set, it replaces the text editor and Load, Insert and Update.
    std::function<std::optional<TRecordOutcome>(int id, QWidget* parent)> Edit;
};

class TDirectoryForm : public QDialog
{
    Q_OBJECT
public:
    TDirectoryForm(TDirectorySpec spec, QWidget* parent = nullptr);

    void AddRecord();
    void EditRecord();
    void DeleteRecord();

    TRecordGrid* Grid() const { return List; }
    QPushButton* AddButton() const { return Add; }
    QPushButton* EditButton() const { return Edit; }
    QPushButton* DeleteButton() const { return Remove; }
    QPushButton* ExitButton() const { return Exit; }

private:
    void Reopen();
    void ApplyChange(const TRecordChange& change);
    // Opens the editor on `texts`; true with the edited texts on "OK".
    bool EditTexts(QStringList& texts);

    // The identifier of the row under the list's cursor; 0 when the list is empty.
    int CurrentId() const;

    TDirectorySpec Spec;
    TBrowseQuery Rows;          // the directory's rows with the cursor
    TRecordGrid* List;
    QPushButton* Add;
    QPushButton* Edit;
    QPushButton* Remove;
    QPushButton* Exit;
};

// The directories; their record actions announce what they stored on `notices`, or, without
// one, on notices of the directory's own.
TDirectorySpec ManagerDirectory(TDatabase& database, TChangeNotices* notices = nullptr);
TDirectorySpec DeviceDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices = nullptr);
// The reference instruments and generation channels, edited with the wizard's editors on
// `process` (a copy is kept): it gives the device type of the generation channels and what
// the thermometer editor shows.
TDirectorySpec ThermometerDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices = nullptr);
TDirectorySpec ThermocoupleDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices = nullptr);
TDirectorySpec GenChannelDirectory(TDatabase& database, const TCalibrator& process, TChangeNotices* notices = nullptr);

// Shows a directory; it always ends confirmed through "Выход".
void OpenManagerDirectory(TDatabase& database, QWidget* parent, TChangeNotices* notices = nullptr);
void OpenDeviceDirectory(TDatabase& database, const TCalibrator& process, QWidget* parent,
                         TChangeNotices* notices = nullptr);

// What the operator is told when a store operation of a setup page fails.
QString StoreFailedText();
