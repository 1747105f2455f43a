// The reference thermometer and thermocouple editors, the operator and device directories
// and the confirmation of deletion.
#include "db/directory_store.h"
#include "db/registry_store.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/record_grid.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/etc_dialog.h"
#include "gui/wizard/etr_dialog.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "setup_fixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

using ReferenceEditors = SetupTest;

// Builds a thermometer record that passes every check. ResetThermistor runs first, so only the
// fields set afterwards differ from a fresh record. EtrId 12 is what the dialog later shows,
// read-only, as "12".
TEtalon Thermometer()
{
    TEtalon record;
    record.ResetThermistor();
    record.EtrId = 12;
    record.Thermistor.Name = QStringLiteral("ЭТС-100 № 5");
    // Seven coefficients, some as small as 3.1e-6 and 1.2e-7, so a dialog that rounded them on
    // display would fail the round trip checked at float precision.
    record.Thermistor.Coeffs = {25.4987, -1.2345e-4, 3.1e-6, 1.2e-7, 0.0, 0.0025, 0.0031};
    return record;
}

} // namespace

// Each case breaks one field of an otherwise valid record. It expects exactly that field's single
// message, focus moved onto the field, the dialog left unaccepted and the record's name untouched.
TEST_F(ReferenceEditors, ThermometerChecksInOrder)
{
    // One broken field: its label for the trace, which field to change, the text put into it and
    // the only message expected.
    struct Case {
        const char* what;
        int field;          // -1 the serial number, else the coefficient
        QString text;
        QString message;
    } cases[] = {
        {"no serial number", -1, QString(), StringText(346)},
        {"no Rттв", CoeffRttw, QString(), StringText(349)},
        {"no coefficient M", CoeffM, QStringLiteral(" "), StringText(349)},
        {"a coefficient that is no number", CoeffB, QStringLiteral("1,2,3"),
         QStringLiteral("Поле «Коэффициент b»: «1,2,3» не является числом")},
    };
    // The 1994 kind is the one that shows every coefficient field; the other kinds hide the
    // instability and graduation fields.
    Process.General.ProcessKind = Codes::Rtd1994;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record and form per case, so a case that wrongly took values over cannot affect
        // the next one.
        TEtalon record = Thermometer();
        TEtrDialogForm form(Process, record);
        // A field of -1 picks the serial number edit; any other value indexes the coefficient
        // edits.
        QLineEdit* field = c.field < 0 ? form.Ui.Serial : form.Ui.Coeffs[size_t(c.field)];
        Put(field, c.text);
        // Cleared just before accept, so Shown() holds only what this accept reported.
        Messages.Clear();
        form.accept();
        // A single space counts as empty here: "no coefficient M" gets the same message 349 as the
        // empty Rттв.
        EXPECT_EQ(Shown(), QStringList{c.message});
        EXPECT_EQ(form.focusWidget(), field);
        EXPECT_NE(form.result(), QDialog::Accepted);
        // The record still has the old name, so a refused accept wrote nothing back.
        EXPECT_EQ(record.Thermistor.Name, Thermometer().Thermistor.Name);
    }
}

TEST_F(ReferenceEditors, ThermometerKeepsEveryCoefficient)
{
    for (uint8_t kind : {Codes::Rtd1994, Codes::Rtd2009, Codes::MultiFunction}) {
        Process.General.ProcessKind = kind;
        TEtalon record = Thermometer();
        TEtrDialogForm form(Process, record);
        // The record number comes from EtrId and cannot be edited in any of the kinds.
        EXPECT_TRUE(form.Ui.Number->isReadOnly());
        EXPECT_EQ(form.Ui.Number->text(), QStringLiteral("12"));
        // A 2009 process enters these two with the additional parameters.
        const bool hidden = kind != Codes::Rtd1994;
        EXPECT_EQ(form.Ui.Coeffs[CoeffInstability]->isHidden(), hidden);
        EXPECT_EQ(form.Ui.Coeffs[CoeffGraduationU]->isHidden(), hidden);
        form.accept();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        // Confirming unchanged fields gives back what was stored, tiny coefficients included.
        for (size_t i = 0; i < record.Thermistor.Coeffs.size(); ++i)
            EXPECT_EQ(float(record.Thermistor.Coeffs[i]), float(Thermometer().Thermistor.Coeffs[i])) << i;
    }
    // Deviation coefficients take a sign typed by the operator.
    TEtalon record = Thermometer();
    // Process still has the last kind of the loop, MultiFunction, so coefficients A and Rттв are
    // visible here.
    TEtrDialogForm form(Process, record);
    // The field is emptied first so the typed keys make up the whole text; typing goes through the
    // field's own key handling, which Put does not.
    Put(form.Ui.Coeffs[CoeffA], QString());
    Type(form.Ui.Coeffs[CoeffA], QStringLiteral("-0.000234"));
    Put(form.Ui.Coeffs[CoeffRttw], QString());
    Type(form.Ui.Coeffs[CoeffRttw], QStringLiteral("-25"));
    // Rттв refuses the minus, so "-25" ends up as "25", while coefficient A keeps "-0.000234".
    EXPECT_EQ(form.Ui.Coeffs[CoeffRttw]->text(), QStringLiteral("25"));
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // The typed sign is stored as a double, so the value keeps both its sign and its small
    // magnitude.
    EXPECT_DOUBLE_EQ(record.Thermistor.Coeffs[CoeffA], -0.000234);
}

// Both editors show and take the certificate: a number and a validity date, which may be
// left empty; a date that is no date is refused at its field and nothing is taken over.
TEST_F(ReferenceEditors, EditorsTakeTheCertificateOfTheInstrument)
{
    // Until is the typed validity text, Taken whether both dialogs accept, Expected the date
    // stored when they do.
    struct TCase {
        const char* Number;
        const char* Until;
        bool Taken;
        QDate Expected;
    };
    // Only dd.MM.yyyy is read. A blank field stores an invalid QDate ("unknown"), 31.02 is no real
    // day, and the ISO form is refused.
    const TCase cases[] = {
        {"С-12/345", "31.03.2026", true, QDate(2026, 3, 31)},
        {"С-7", " ", true, QDate()},
        {"С-8", "31.02.2026", false, QDate()},
        {"С-9", "2026-03-31", false, QDate()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Until);
        TEtalon record = Thermometer();
        // An old certificate is preset, so a refused case can be told apart from one that cleared
        // the fields.
        record.Thermistor.Certificate = {QStringLiteral("старое"), QDate(2020, 1, 1)};
        record.Thermocouple.Serial = QStringLiteral("ЭТП-3");
        // A serial and two points let the thermocouple dialog pass its other checks, so the
        // certificate alone decides the result.
        record.Thermocouple.PointCount = 2;
        record.Thermocouple.Certificate = record.Thermistor.Certificate;
        Process.General.ProcessKind = Codes::Rtd1994;
        TEtrDialogForm thermometer(Process, record);
        // Both dialogs edit the same record, each writing its own Certificate member.
        TEtcDialogForm thermocouple(record);
        // The same text goes into both dialogs' certificate fields, and both must first show the
        // old number and date.
        for (TCertificateFields* fields : {&thermometer.Ui.Certificate, &thermocouple.Ui.Certificate}) {
            EXPECT_EQ(fields->Number->text(), QStringLiteral("старое"));
            EXPECT_EQ(fields->ValidUntil->text(), QStringLiteral("01.01.2020"));
            Put(fields->Number, QString::fromUtf8(c.Number));
            Put(fields->ValidUntil, QString::fromUtf8(c.Until));
        }
        Messages.Clear();
        thermometer.accept();
        thermocouple.accept();
        EXPECT_EQ(thermometer.result() == QDialog::Accepted, c.Taken);
        EXPECT_EQ(thermocouple.result() == QDialog::Accepted, c.Taken);
        const TReferenceCertificate expected =
            c.Taken ? TReferenceCertificate{QString::fromUtf8(c.Number), c.Expected}
                    : TReferenceCertificate{QStringLiteral("старое"), QDate(2020, 1, 1)};
        EXPECT_EQ(record.Thermistor.Certificate, expected);
        EXPECT_EQ(record.Thermocouple.Certificate, expected);
        // A refused date gives one message per dialog, hence two.
        EXPECT_EQ(Shown().size(), c.Taken ? 0 : 2);
        if (!c.Taken) {
            EXPECT_TRUE(Shown().front().startsWith(QStringLiteral("Поле «Действительно до»"))) << Shown().front().toStdString();
            // Focus is checked on the thermometer dialog; the thermocouple's focus is not
            // asserted.
            EXPECT_EQ(thermometer.focusWidget(), thermometer.Ui.Certificate.ValidUntil);
        }
    }
}

TEST_F(ReferenceEditors, ThermocoupleCertificateTable)
{
    TEtalon record;
    record.ResetThermocouple();
    record.EtcId = 7;
    record.Thermocouple.Serial = QStringLiteral("ППО 331");
    record.Thermocouple.Type = 1;
    record.Thermocouple.PointCount = 5;
    for (int k = 0; k < 5; ++k)
        record.Thermocouple.Table[size_t(k)] = {0.645123f * float(k), 100.05f * float(k)};
    TEtcDialogForm form(record);
    // The record number comes from EtcId and is read-only, as in the thermometer editor.
    EXPECT_EQ(form.Ui.Number->text(), QStringLiteral("7"));
    EXPECT_TRUE(form.Ui.Number->isReadOnly());
    ASSERT_EQ(form.Ui.Table->rowCount(), 5);
    // Row headers count from 1, so row index 2 reads "№3".
    EXPECT_EQ(form.Ui.Table->verticalHeaderItem(2)->text(), QStringLiteral("№3"));
    EXPECT_EQ(form.Ui.Table->horizontalHeaderItem(0)->text(), QStringLiteral("T, °C"));
    EXPECT_EQ(form.Ui.Table->horizontalHeaderItem(1)->text(), QStringLiteral("E, мВ"));
    // Values are shown in full, not as whole numbers.
    EXPECT_EQ(form.Ui.Table->item(1, TEtcDialogForm::TemperatureColumn)->text(), QStringLiteral("100,05"));
    // Values are shown with a decimal comma, and the texts typed below use it too.
    EXPECT_EQ(form.Ui.Table->item(1, TEtcDialogForm::EmfColumn)->text(), QStringLiteral("0,645123"));

    // Four points and an empty temperature in row 3: the cell is shown and the editor stays.
    form.Ui.PointCount->setValue(4);
    // Row index 2 is still within the four points, so its empty temperature must be reported.
    form.Ui.Table->item(2, TEtcDialogForm::TemperatureColumn)->setText(QString());
    form.accept();
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The editor moves the current cell to the empty one: row 2, temperature column.
    EXPECT_EQ(form.Ui.Table->currentRow(), 2);
    EXPECT_EQ(form.Ui.Table->currentColumn(), int(TEtcDialogForm::TemperatureColumn));
    ASSERT_EQ(Messages.Log.size(), 1u);
    // The message names the row by its header "№3", not by its zero-based index.
    EXPECT_TRUE(Messages.Log[0].Text.contains(QStringLiteral("№3"))) << Messages.Log[0].Text.toStdString();

    // Lowering the count to 3 drops the rows; three pairs are taken over, negative ones too.
    form.Ui.PointCount->setValue(3);
    // The table shrinks with the count, so only rows 0 to 2 are read on accept.
    EXPECT_EQ(form.Ui.Table->rowCount(), 3);
    // Row 2 is still in use, so its cleared temperature is filled in again before accepting.
    form.Ui.Table->item(2, TEtcDialogForm::TemperatureColumn)->setText(QStringLiteral("200,1"));
    form.Ui.Table->item(0, TEtcDialogForm::TemperatureColumn)->setText(QStringLiteral("-10,5"));
    form.Ui.Table->item(0, TEtcDialogForm::EmfColumn)->setText(QStringLiteral("-0,051"));
    Messages.Clear();
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(record.Thermocouple.PointCount, 3);
    // Row 0 was typed as -0,051 mV and -10,5 °C; both signs survive into the stored {EMF,
    // temperature} pair.
    EXPECT_FLOAT_EQ(record.Thermocouple.Table[0][0], -0.051f);
    EXPECT_FLOAT_EQ(record.Thermocouple.Table[0][1], -10.5f);
    // Row 1 was not touched and keeps its original EMF.
    EXPECT_FLOAT_EQ(record.Thermocouple.Table[1][0], 0.645123f);
    EXPECT_FLOAT_EQ(record.Thermocouple.Table[2][1], 200.1f);

    // Growing the count adds zero rows numbered on.
    TEtcDialogForm grown(record);
    grown.Ui.PointCount->setValue(6);
    EXPECT_EQ(grown.Ui.Table->verticalHeaderItem(5)->text(), QStringLiteral("№6"));
    // Rows added beyond the stored points start at "0" and continue the numbering.
    EXPECT_EQ(grown.Ui.Table->item(5, 0)->text(), QStringLiteral("0"));

    // Serial and type are checked first.
    Put(grown.Ui.Serial, QString());
    Messages.Clear();
    grown.accept();
    EXPECT_EQ(Shown(), QStringList{StringText(345)});
    Put(grown.Ui.Serial, QStringLiteral("X"));
    // Index -1 leaves the type combo without a choice, which gives message 347 and focus on the
    // combo.
    grown.Ui.Type->setCurrentIndex(-1);
    Messages.Clear();
    grown.accept();
    EXPECT_EQ(Shown(), QStringList{StringText(347)});
    EXPECT_EQ(grown.focusWidget(), grown.Ui.Type);
}

TEST_F(ReferenceEditors, OperatorDirectory)
{
    AddManager(QStringLiteral("Иванов"));
    TDirectoryForm form(ManagerDirectory(Db));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Список поверителей"));
    // One operator was added, so the grid starts with one row.
    ASSERT_EQ(form.Grid()->model()->rowCount(), 1);
    EXPECT_EQ(form.Grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Отчество"));

    // Every field is needed: an empty patronymic is refused.
    WhenModal<TTextRecordDialog>([this](TTextRecordDialog* editor) {
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Поверитель"));
        Put(editor->Fields[0], QStringLiteral("Петров"));
        Put(editor->Fields[1], QStringLiteral("Пётр"));
        // This accept is refused because the third field is still empty; the editor stays open, so
        // the second accept below closes it.
        editor->accept();
        EXPECT_EQ(Shown(), QStringList{QStringLiteral("Параметр не задан: «Отчество»")});
        EXPECT_EQ(editor->focusWidget(), editor->Fields[2]);
        Put(editor->Fields[2], QStringLiteral("Петрович"));
        editor->accept();
    });
    form.AddRecord();
    ASSERT_EQ(form.Grid()->model()->rowCount(), 2);
    // The new operator is appended as row 1 after the existing one.
    EXPECT_EQ(form.Grid()->CellText(1, 0), QStringLiteral("Петров"));

    // EditRecord works on the selected row, here the first operator.
    form.Grid()->SelectRow(0);
    WhenModal<TTextRecordDialog>([](TTextRecordDialog* editor) {
        EXPECT_EQ(editor->Fields[0]->text(), QStringLiteral("Иванов"));
        Put(editor->Fields[0], QStringLiteral("Иванова"));
        editor->accept();
    });
    form.EditRecord();
    EXPECT_EQ(form.Grid()->CellText(0, 0), QStringLiteral("Иванова"));
    // After the edit the cursor stays on the edited row.
    EXPECT_EQ(form.Grid()->CurrentRow(), 0);

    // Deleting asks "Удаление..." and only "Да" deletes.
    for (TMessageAnswer answer : {TMessageAnswer::No, TMessageAnswer::Yes}) {
        Messages.Clear();
        Messages.Answer(answer);
        form.Grid()->SelectRow(0);
        form.DeleteRecord();
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_EQ(Messages.Log[0].Caption, QStringLiteral("Удаление..."));
        EXPECT_EQ(Messages.Log[0].Text, QStringLiteral("Подтвердите удаление"));
    }
    ASSERT_EQ(form.Grid()->model()->rowCount(), 1);
    EXPECT_EQ(form.Grid()->CellText(0, 0), QStringLiteral("Петров"));
    // The deleted operator is still in Manager_Table, with Deleted=1.
    EXPECT_EQ(CountRows(QStringLiteral("Manager_Table"), QStringLiteral("Deleted=1")), 1);

    // Columns stay in place, and one dragged wider than the list is narrowed on release.
    form.resize(500, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.Grid()->horizontalHeader()->sectionsMovable());
    // 2000 pixels is far wider than a 500-pixel window; the click on the header stands in for
    // releasing a drag.
    form.Grid()->setColumnWidth(1, 2000);
    QTest::mouseClick(form.Grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const int limit = form.Grid()->width() - 30;
    // The width may change only after further events, so it is polled for up to 5000 ms until it
    // equals the grid width minus 30.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Grid()->columnWidth(1) == limit; }, 5000));

    // "Выход" ends the directory confirmed.
    QTest::mouseClick(form.ExitButton(), Qt::LeftButton);
    // Leaving through the exit button ends the dialog as accepted.
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ReferenceEditors, DeviceDirectoryKeepsToItsDeviceType)
{
    AddDevice(QStringLiteral("1041"));
    // A device of another type, Tornek, is inserted directly; the directory opened for Process
    // must not list it, so it shows one row.
    TCalibrator other;
    other.DeviceType = Codes::DeviceTornek;
    ASSERT_TRUE(TDirectoryStore(Db).InsertDevice(other, {QStringLiteral("T-9"), QStringLiteral("другой тип")}));
    TDirectoryForm form(DeviceDirectory(Db, Process));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Список приборов"));
    EXPECT_EQ(form.ExitButton()->toolTip(), QStringLiteral("Выход из редактирования списка приборов"));
    ASSERT_EQ(form.Grid()->model()->rowCount(), 1);
    WhenModal<TTextRecordDialog>([](TTextRecordDialog* editor) {
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Введите параметры прибора"));
        ASSERT_EQ(editor->Fields.size(), 2u);
        // The serial field takes at most 15 characters.
        EXPECT_EQ(editor->Fields[0]->maxLength(), 15);
        Put(editor->Fields[0], QStringLiteral("1042"));
        Put(editor->Fields[1], QStringLiteral("второй"));
        editor->accept();
    });
    form.AddRecord();
    ASSERT_EQ(form.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(form.Grid()->CellText(1, 1), QStringLiteral("второй"));
    // The other type still has its single device, so the new one was stored under Process's type.
    EXPECT_EQ(TDirectoryStore(Db).DevicePickList(other).Ids.size(), 1u);
    // Commands that need a row do nothing on an empty list.
    TCalibrator none;
    TDirectoryForm empty(DeviceDirectory(Db, none));
    EXPECT_EQ(empty.Grid()->model()->rowCount(), 0);
    empty.EditRecord();
    empty.DeleteRecord();
    // With no row to work on, edit and delete show nothing, not even the delete confirmation.
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(ReferenceEditors, DirectoryListsShowTheirTitlesAndTextsWhole)
{
    // A long surname and a long device description force columns wider than their headers.
    AddManager(QStringLiteral("Константинопольский"));
    ASSERT_TRUE(TDirectoryStore(Db).InsertDevice(Process, {QStringLiteral("A-1234"), QStringLiteral("Основной прибор поверочной лаборатории")}));
    struct Case {
        const char* name;
        TDirectorySpec spec;
    };
    for (const Case& c : {Case{"operators", ManagerDirectory(Db)}, Case{"devices", DeviceDirectory(Db, Process)}}) {
        SCOPED_TRACE(c.name);
        TDirectoryForm form(c.spec);
        form.show();
        TRecordGrid* grid = form.Grid();
        ASSERT_EQ(grid->model()->rowCount(), 1);
        int total = 0;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            // Each column is at least as wide as its header needs and wider than the text of its
            // one row.
            EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column)) << column;
            EXPECT_GT(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(grid->CellText(0, column))) << column;
            total += grid->columnWidth(column);
        }
        // The window opens wide enough for every column.
        EXPECT_GE(grid->viewport()->width(), total);
    }
}

namespace {

// The register and type numbers the registry keeps of a stored reference instrument.
QString StoredTypeNumber(TDatabase& db, TRegistryReferenceKind kind, int id)
{
    // "(unread)" marks a missing registry entry, so it cannot match an empty type number that is
    // stored.
    const auto registry = TRegistryStore(db).ReferenceRegistry(kind, id);
    return registry ? registry->TypeNumber : QStringLiteral("(unread)");
}

// Fills all four certificate fields of an editor: number, validity, register number and type
// number.
void PutCertificate(const TCertificateFields& fields, const QString& number, const QString& until,
                    const QString& registerNumber, const QString& typeNumber)
{
    Put(fields.Number, number);
    Put(fields.ValidUntil, until);
    Put(fields.RegisterNumber, registerNumber);
    Put(fields.TypeNumber, typeNumber);
}

} // namespace

// A generation channel is a reference standard: its directory, reached without a process,
// stores its certificate, validity, register number and type number with it; an empty
// validity means "unknown"; a date that is none is refused at its field and nothing is
// stored.
TEST_F(ReferenceEditors, GenerationChannelDirectoryStoresTheStandardsCertificate)
{
    struct TCase {
        const char* Until;
        bool Stored;
        QDate Expected;
    };
    // An empty validity is stored as an invalid QDate; 31.02 is no date, and month/day order is
    // not the accepted form.
    const TCase cases[] = {
        {"31.12.2027", true, QDate(2027, 12, 31)},
        {"", true, QDate()},
        {"31.02.2027", false, QDate()},
        {"12/31/2027", false, QDate()},
    };
    // Only the device type is copied, so the directory works without any other process data.
    TCalibrator process;   // no process open: only the device type
    process.DeviceType = Process.DeviceType;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Until);
        // A new directory per case, with its row count taken first, so each case is measured on
        // its own.
        TDirectoryForm form(GenChannelDirectory(Db, process));
        const int before = form.Grid()->model()->rowCount();
        Messages.Clear();
        WhenModal<TGenChannelDialogForm>([&](TGenChannelDialogForm* editor) {
            Put(editor->Ui.Comment, QStringLiteral("Выход калибратора"));
            PutCertificate(editor->Ui.Certificate, QStringLiteral("С-77/2026"), QString::fromUtf8(c.Until),
                           QStringLiteral("3.1.ZZZ.0001.2020"), QStringLiteral("12345-06"));
            editor->accept();
            // In the stored cases the accept closes the editor, and the checks follow after
            // AddRecord.
            if (c.Stored)
                return;
            EXPECT_EQ(Shown().size(), 1);
            EXPECT_TRUE(Shown().value(0).startsWith(QStringLiteral("Поле «Действительно до»"))) << Shown().value(0).toStdString();
            EXPECT_EQ(editor->focusWidget(), editor->Ui.Certificate.ValidUntil);
            EXPECT_TRUE(editor->isVisible());
            // Rejecting closes the editor, so AddRecord returns with nothing stored.
            editor->reject();
        });
        form.AddRecord();
        if (!c.Stored) {
            EXPECT_EQ(form.Grid()->model()->rowCount(), before);
            // The count of undeleted rows in Gen_Chan_Table is unchanged, so nothing reached the
            // database.
            EXPECT_EQ(CountRows(QStringLiteral("Gen_Chan_Table"), QStringLiteral("Deleted=0")), before);
            continue;
        }
        EXPECT_TRUE(Shown().isEmpty());
        ASSERT_EQ(form.Grid()->model()->rowCount(), before + 1);
        // LastGenChanId gives the id of the channel this case just stored.
        const int id = TDirectoryStore(Db).LastGenChanId();
        TChannelGenerate stored;
        ASSERT_TRUE(TDirectoryStore(Db).LoadGenChannel(stored, id));
        // The comment typed into the editor is stored as the channel's Serial.
        EXPECT_EQ(stored.Serial, QStringLiteral("Выход калибратора"));
        // The certificate holds the number, validity and register number; the type number is kept
        // apart, in the registry.
        EXPECT_EQ(stored.Certificate, (TReferenceCertificate{QStringLiteral("С-77/2026"), c.Expected, QStringLiteral("3.1.ZZZ.0001.2020")}));
        EXPECT_EQ(StoredTypeNumber(Db, TRegistryReferenceKind::GenerationChannel, id), QStringLiteral("12345-06"));
        // The list shows the certificate beside the channel.
        EXPECT_EQ(form.Grid()->CellText(before, 2), QStringLiteral("С-77/2026"));
        // Column 3 shows the date as dd.MM.yyyy, or stays empty when the validity is unknown.
        EXPECT_EQ(form.Grid()->CellText(before, 3), c.Expected.isValid() ? QStringLiteral("31.12.2027") : QString());
    }

    // Changing it later: the editor opens with what is stored and the change replaces it.
    const int id = TDirectoryStore(Db).LastGenChanId();
    TDirectoryForm form(GenChannelDirectory(Db, process));
    form.Grid()->SelectRow(form.Grid()->model()->rowCount() - 1);
    WhenModal<TGenChannelDialogForm>([&](TGenChannelDialogForm* editor) {
        EXPECT_EQ(editor->Ui.Certificate.RegisterNumber->text(), QStringLiteral("3.1.ZZZ.0001.2020"));
        EXPECT_EQ(editor->Ui.Certificate.TypeNumber->text(), QStringLiteral("12345-06"));
        PutCertificate(editor->Ui.Certificate, QStringLiteral("С-78/2027"), QStringLiteral("01.03.2028"),
                       QStringLiteral("3.1.ZZZ.0002.2021"), QString());
        editor->accept();
    });
    form.EditRecord();
    TChannelGenerate stored;
    ASSERT_TRUE(TDirectoryStore(Db).LoadGenChannel(stored, id));
    EXPECT_EQ(stored.Certificate, (TReferenceCertificate{QStringLiteral("С-78/2027"), QDate(2028, 3, 1), QStringLiteral("3.1.ZZZ.0002.2021")}));
    // The result is an empty string, not "(unread)": the registry entry stays, holding an empty
    // type number.
    EXPECT_EQ(StoredTypeNumber(Db, TRegistryReferenceKind::GenerationChannel, id), QString());
}

// The reference thermometers' and thermocouples' directories store the register number
// with the certificate and the type number through the registry, each change one unit
// with its history row.
TEST_F(ReferenceEditors, ReferenceInstrumentDirectoriesStoreTheTypeNumber)
{
    const int etr = AddEtr(QStringLiteral("ЭТС-100 № 5"));
    const int etc = AddEtc(QStringLiteral("ППО 331"));
    TCalibrator process;
    process.DeviceType = Process.DeviceType;
    // "1=1" counts every history row, giving the baseline for the check at the end.
    const int historyBefore = CountRows(QStringLiteral("History_Table"), QStringLiteral("1=1"));

    TDirectoryForm thermometers(ThermometerDirectory(Db, process));
    ASSERT_EQ(thermometers.Grid()->model()->rowCount(), 1);
    thermometers.Grid()->SelectRow(0);
    WhenModal<TEtrDialogForm>([](TEtrDialogForm* editor) {
        EXPECT_EQ(editor->Ui.Serial->text(), QStringLiteral("ЭТС-100 № 5"));
        // Nothing is in the registry yet, so the type number starts empty.
        EXPECT_TRUE(editor->Ui.Certificate.TypeNumber->text().isEmpty());
        // Validity is left empty, so the stored date is an invalid QDate.
        PutCertificate(editor->Ui.Certificate, QStringLiteral("Э-1"), QString(), QStringLiteral("3.1.ZZZ.0005.2019"),
                       QStringLiteral("54321-13"));
        editor->accept();
    });
    thermometers.EditRecord();
    EXPECT_EQ(StoredTypeNumber(Db, TRegistryReferenceKind::Thermometer, etr), QStringLiteral("54321-13"));
    TEtalon record;
    record.ResetThermistor();
    // LoadEtr brings back the certificate with its register number; the type number is read from
    // the registry above.
    ASSERT_TRUE(TReferenceStore(Db).LoadEtr(record, etr, process));
    EXPECT_EQ(record.Thermistor.Certificate, (TReferenceCertificate{QStringLiteral("Э-1"), QDate(), QStringLiteral("3.1.ZZZ.0005.2019")}));
    // The wizard's editor opens the thermometer with it.
    TEtalon loaded;
    // Loading through TRecordActions fills Registry.TypeNumber as well, so the wizard's editor
    // shows it.
    ASSERT_TRUE(TRecordActions(Db, nullptr).LoadThermometer(etr, process, loaded));
    EXPECT_EQ(loaded.Thermistor.Registry.TypeNumber, QStringLiteral("54321-13"));

    TDirectoryForm thermocouples(ThermocoupleDirectory(Db, process));
    ASSERT_EQ(thermocouples.Grid()->model()->rowCount(), 1);
    thermocouples.Grid()->SelectRow(0);
    WhenModal<TEtcDialogForm>([](TEtcDialogForm* editor) {
        // The register number stays empty here; the type number goes into the registry on its own.
        PutCertificate(editor->Ui.Certificate, QStringLiteral("Т-2"), QStringLiteral("30.06.2027"), QString(),
                       QStringLiteral("11111-01"));
        editor->accept();
    });
    thermocouples.EditRecord();
    EXPECT_EQ(StoredTypeNumber(Db, TRegistryReferenceKind::Thermocouple, etc), QStringLiteral("11111-01"));
    // Each edit leaves its history: the record's row and one per changed field.
    EXPECT_GE(CountRows(QStringLiteral("History_Table"), QStringLiteral("1=1")), historyBefore + 4);
}

// A calibrator unit keeps its certificate when its serial number is edited, and takes a
// register and type number; a bad validity date leaves the stored unit as it was.
TEST_F(ReferenceEditors, CalibratorUnitDirectoryKeepsTheCertificate)
{
    // The unit starts with serial 1041, a comment and a full certificate: number, validity and
    // register number.
    TDeviceTexts unit{QStringLiteral("1041"), QStringLiteral("лаборатория"),
                      {QStringLiteral("К-5"), QDate(2027, 1, 31), QStringLiteral("3.1.ZZZ.0009.2022")}};
    int id = 0;
    ASSERT_TRUE(TDirectoryStore(Db).InsertDevice(Process, unit, &id));
    TDirectoryForm form(DeviceDirectory(Db, Process));
    form.Grid()->SelectRow(0);
    WhenModal<TTextRecordDialog>([](TTextRecordDialog* editor) {
        ASSERT_EQ(editor->Fields.size(), 2u);
        EXPECT_EQ(editor->CertificateFields.Number->text(), QStringLiteral("К-5"));
        EXPECT_EQ(editor->CertificateFields.ValidUntil->text(), QStringLiteral("31.01.2027"));
        Put(editor->Fields[0], QStringLiteral("1042"));
        // 32.01 is no date, so the editor refuses, stays visible and is then rejected.
        Put(editor->CertificateFields.ValidUntil, QStringLiteral("32.01.2027"));
        editor->accept();
        EXPECT_TRUE(editor->isVisible());
        editor->reject();
    });
    form.EditRecord();
    TDeviceTexts stored;
    ASSERT_TRUE(TDirectoryStore(Db).LoadDevice(id, stored));
    // The serial typed in the refused edit was not stored either: the whole change is dropped.
    EXPECT_EQ(stored.Serial, QStringLiteral("1041"));

    // This edit changes only the serial and the type number; the certificate fields are left as
    // loaded.
    WhenModal<TTextRecordDialog>([](TTextRecordDialog* editor) {
        Put(editor->Fields[0], QStringLiteral("1042"));
        Put(editor->CertificateFields.TypeNumber, QStringLiteral("77777-20"));
        editor->accept();
    });
    form.EditRecord();
    ASSERT_TRUE(TRecordActions(Db, nullptr).LoadDevice(id, stored));
    EXPECT_EQ(stored.Serial, QStringLiteral("1042"));
    // The untouched certificate is stored back exactly as inserted, date and register number
    // included.
    EXPECT_EQ(stored.Certificate, unit.Certificate);
    EXPECT_EQ(stored.TypeNumber, QStringLiteral("77777-20"));
}
