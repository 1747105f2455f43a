/*
 * Edits a reference thermocouple record in place: its serial, type, point count, certificate and
 * pairs of temperature and EMF. The constructor copies the record into widgets. The table's rows
 * follow the point spin box through ResizeTable. accept checks every field and cell before writing
 * anything back into the TEtalon it was given, so a cancel or a failed check leaves the record as
 * it was.
 */
#include "gui/wizard/etc_dialog.h"

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/certificate_fields.h"
#include "gui/wizard/choice_lists.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNameLength = 255;
// Lower bound of the point spin box; a stored count below it is raised, so a record holding 0
// points opens with 2 rows.
constexpr int kMinPoints = 2;
constexpr int kShownDecimals = 6;

// The cells are edited with the numeric key filter; a certificate may hold values below 0.
class TNumericCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new TNumericEdit(TNumberSign::Signed, parent);
    }
};

// Heads a table column and names it in parse errors. The temperature column takes the unit text at
// UnitLabelBase and the EMF column the one after it, so column 1 reads "E, " followed by the text
// of UnitLabelBase + 1.
QString ColumnTitle(int column)
{
    const QString unit = StringText(Codes::UnitLabelBase + (column == TEtcDialogForm::TemperatureColumn ? 0 : 1));
    return (column == TEtcDialogForm::TemperatureColumn ? QStringLiteral("T, ") : QStringLiteral("E, ")) + unit;
}

} // namespace

TEtcDialogForm::TEtcDialogForm(TEtalon& record, QWidget* parent)
    : QDialog(parent)
    , Record(record)
{
    setWindowTitle(QStringLiteral("Эталонная термопара (ЭТП)"));
    const TRefThermocoupleCertRec& cert = record.Thermocouple;
    auto* form = new QFormLayout;
    Ui.Number = new QLineEdit(record.EtcId ? QString::number(record.EtcId).trimmed() : QString(), this);
    Ui.Number->setReadOnly(true);
    Ui.Serial = new QLineEdit(cert.Serial, this);
    Ui.Serial->setMaxLength(kNameLength);
    GuardDatabaseText(Ui.Serial, QStringLiteral("Серийный номер ЭТП"));
    Ui.Type = new QComboBox(this);
    FillCodeList(Ui.Type, Codes::RefTcTypeBase, 3);
    SelectByData(Ui.Type, cert.Type);
    Ui.PointCount = new QSpinBox(this);
    Ui.PointCount->setRange(kMinPoints, kRefTcMaxPoints);
    // The clamp keeps a stored count inside the spin box's range, and with it the number of rows
    // read from cert.Table below.
    Ui.PointCount->setValue(std::clamp<int>(cert.PointCount, kMinPoints, kRefTcMaxPoints));
    form->addRow(QStringLiteral("Номер ЭТП п/п:"), Ui.Number);
    form->addRow(QStringLiteral("Серийный номер ЭТП:"), Ui.Serial);
    form->addRow(QStringLiteral("Тип:"), Ui.Type);
    form->addRow(QStringLiteral("Кол-во точек"), Ui.PointCount);
    Ui.Certificate = AddCertificateFields(form, cert.Certificate, cert.Registry.TypeNumber, this);

    Ui.Table = new QTableWidget(0, 2, this);
    Ui.Table->setHorizontalHeaderLabels({ColumnTitle(TemperatureColumn), ColumnTitle(EmfColumn)});
    Ui.Table->setItemDelegate(new TNumericCellDelegate(Ui.Table));
    GuardColumns(*Ui.Table);
    // Creates the rows before the loop fills them; the spin box is connected only afterwards, so
    // this is the only resize the initial load goes through.
    ResizeTable(Ui.PointCount->value());
    // Stored pairs are {EMF, temperature}; every value is shown in full, since "OK" reads
    // the table back.
    for (int row = 0; row < Ui.Table->rowCount(); ++row) {
        const auto& pair = cert.Table[size_t(row)];
        Ui.Table->item(row, TemperatureColumn)->setText(NumberFieldText(pair[1], kShownDecimals));
        Ui.Table->item(row, EmfColumn)->setText(NumberFieldText(pair[0], kShownDecimals));
    }
    connect(Ui.PointCount, &QSpinBox::valueChanged, this, &TEtcDialogForm::ResizeTable);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Ui.Table);
    layout->addWidget(buttons);
}

void TEtcDialogForm::ResizeTable(int rows)
{
    const int before = Ui.Table->rowCount();
    Ui.Table->setRowCount(rows);
    QStringList numbers;
    for (int row = 0; row < rows; ++row) {
        numbers << StringFormat(StringId::kFmtNumber, {row + 1});
        for (int column = 0; column < 2; ++column) {
            // Rows that survive a shrink keep their cells and texts; rows beyond the old count, or
            // missing a cell, start at 0. Going from 5 rows to 3 and back to 5 shows rows 4 and 5
            // as 0.
            if (row >= before || !Ui.Table->item(row, column))
                Ui.Table->setItem(row, column, new QTableWidgetItem(QStringLiteral("0")));
        }
    }
    // Row headers are rewritten on every resize, so they always run from 1 to `rows`.
    Ui.Table->setVerticalHeaderLabels(numbers);
}

void TEtcDialogForm::accept()
{
    if (Ui.Serial->text().trimmed().isEmpty()) {
        ShowError(StringText(StringId::kMsgNoEtcSerial));
        Ui.Serial->setFocus();
        return;
    }
    if (Ui.Type->currentIndex() < 0) {
        ShowError(StringText(StringId::kMsgNoEtcType));
        Ui.Type->setFocus();
        return;
    }
    const int rows = Ui.PointCount->value();
    // Values are gathered here first, so a bad cell or certificate leaves Record untouched.
    std::vector<std::array<float, 2>> pairs(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column : {int(TemperatureColumn), int(EmfColumn)}) {
            QTableWidgetItem* cell = Ui.Table->item(row, column);
            double value = 0.0;
            if (!cell || !ParseNumberText(cell->text(), value)) {
                // The cell is made current so the operator sees which one.
                Ui.Table->setCurrentCell(row, column);
                Ui.Table->setFocus();
                ShowError(NotANumberText(StringFormat(StringId::kFmtNumber, {row + 1}) + QStringLiteral(", ") + ColumnTitle(column),
                                         cell ? cell->text() : QString()));
                return;
            }
            // The EMF goes to slot 0 and the temperature to slot 1, the stored order the
            // constructor reads back.
            pairs[size_t(row)][column == EmfColumn ? 0 : 1] = float(value);
        }
    }
    TReferenceCertificate certificate;
    QString typeNumber;
    if (!ReadCertificateFields(Ui.Certificate, certificate, typeNumber))
        return;
    TRefThermocoupleCertRec& cert = Record.Thermocouple;
    cert.Serial = Ui.Serial->text().trimmed();
    cert.Certificate = certificate;
    cert.Registry.TypeNumber = typeNumber;
    // The type is stored as the combo's position, and the point count as the spin box value, which
    // its range keeps between 2 and kRefTcMaxPoints.
    cert.Type = uint8_t(Ui.Type->currentIndex());
    cert.PointCount = uint8_t(rows);
    // Only the first `rows` entries are overwritten; entries past them keep what they held.
    for (int row = 0; row < rows; ++row)
        cert.Table[size_t(row)] = pairs[size_t(row)];
    QDialog::accept();
}
