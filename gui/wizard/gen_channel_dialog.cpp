/*
 * Edits a generation channel in place: a virtual source or the calibrator's own output, its signal
 * with the range or sensor settings that go with it, a comment and the certificate fields. A
 * stacked widget holds one page per signal group. ShowSignalPage picks the page, and the rows on
 * it, from the kind and signal combos. KindChanged also proposes a signal from the process's
 * measuring channels. accept checks, then writes into the TChannelGenerate it was given only the
 * fields of the chosen kind and signal.
 */
#include "gui/wizard/gen_channel_dialog.h"

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/choice_lists.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "model/signal_kinds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Page numbers follow the order in which the constructor adds pages to Ui.Pages: empty, range,
// RTD, thermocouple.
enum TGenPage : int { GenPageNone = 0, GenPageRange, GenPageRtd, GenPageTc };
// Signal codes double as positions in Ui.Signal, whose items are added in code order 0..5, so
// currentIndex and the code are the same number.
enum TGenSignal : int { GenNone = 0, GenCurrent, GenVoltage, GenResistance, GenRtd, GenTc };
constexpr int kGenSignalCount = 6;
constexpr int kCommentLength = 50;

// The generation signal that drives a measuring channel's signal kind.
int GenSignalFor(TSignalKind kind)
{
    // Kinds with no generation counterpart map to GenNone, which leaves the signal unchosen.
    switch (kind) {
    case TSignalKind::Current: return GenCurrent;
    case TSignalKind::Voltage: return GenVoltage;
    case TSignalKind::Resistance: return GenResistance;
    case TSignalKind::Rtd: return GenRtd;
    case TSignalKind::Tc: return GenTc;
    default: return GenNone;
    }
}

} // namespace

TGenChannelDialogForm::TGenChannelDialogForm(const TCalibrator& process, TChannelGenerate& genChannel, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , GenChannel(genChannel)
{
    setWindowTitle(QStringLiteral("Канал генерации"));
    TopForm = new QFormLayout;
    Ui.Kind = new QComboBox(this);
    FillCodeList(Ui.Kind, Codes::GenChannelTypeBase, 2);
    Ui.Signal = new QComboBox(this);
    for (int code = 0; code < kGenSignalCount; ++code)
        Ui.Signal->addItem(Codes::GenSignalText(code), code);
    TopForm->addRow(QStringLiteral("Тип канала:"), Ui.Kind);
    TopForm->addRow(QStringLiteral("Тип сигнала:"), Ui.Signal);

    Ui.Pages = new QStackedWidget(this);
    // Page 0 is empty; it is shown for a virtual source or when no signal is chosen.
    Ui.Pages->addWidget(new QWidget(this));
    auto* range = new QWidget(this);
    RangeForm = new QFormLayout(range);
    Ui.VoltRange = new QComboBox(range);
    FillCodeList(Ui.VoltRange, Codes::GenVoltRangeBase, 4);
    Ui.CurrentType = new QComboBox(range);
    FillCodeList(Ui.CurrentType, Codes::GenCurrentTypeBase, 2);
    Ui.ResistRange = new QComboBox(range);
    FillCodeList(Ui.ResistRange, Codes::GenResistRangeBase, 3);
    RangeForm->addRow(QStringLiteral("Диапазон U:"), Ui.VoltRange);
    RangeForm->addRow(QStringLiteral("Тип тока:"), Ui.CurrentType);
    RangeForm->addRow(QStringLiteral("Диапазон R:"), Ui.ResistRange);
    Ui.Pages->addWidget(range);
    auto* rtd = new QWidget(this);
    auto* rtdForm = new QFormLayout(rtd);
    Ui.RtdType = new QComboBox(rtd);
    FillCodeList(Ui.RtdType, Codes::RtdTypeBase, 9);
    Ui.Nominal = new QComboBox(rtd);
    FillCodeList(Ui.Nominal, Codes::NominalBase1, 6);
    rtdForm->addRow(StringText(StringId::kLabelRtdType), Ui.RtdType);
    rtdForm->addRow(QStringLiteral("Номинал"), Ui.Nominal);
    Ui.Pages->addWidget(rtd);
    auto* tc = new QWidget(this);
    auto* tcForm = new QFormLayout(tc);
    Ui.TcType = new QComboBox(tc);
    // The number of thermocouple types offered depends on the process's device type.
    FillCodeList(Ui.TcType, Codes::TcTypeBase, Codes::TcTypeCount(process.DeviceType));
    Ui.ColdJunction = new QComboBox(tc);
    FillColdJunctionList(Ui.ColdJunction, process);
    tcForm->addRow(StringText(StringId::kLabelTcType), Ui.TcType);
    tcForm->addRow(StringText(StringId::kLabelColdJunctionChannel), Ui.ColdJunction);
    Ui.Pages->addWidget(tc);

    Ui.Comment = new QLineEdit(this);
    Ui.Comment->setMaxLength(kCommentLength);
    GuardDatabaseText(Ui.Comment, QStringLiteral("Комментарий"));
    auto* bottom = new QFormLayout;
    bottom->addRow(QStringLiteral("Комментарий"), Ui.Comment);
    Ui.Certificate = AddCertificateFields(bottom, genChannel.Certificate, genChannel.Registry.TypeNumber, this);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("OK"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(TopForm);
    layout->addWidget(Ui.Pages);
    layout->addLayout(bottom);
    layout->addWidget(buttons);

    // Device type 3 always starts from a virtual source.
    Ui.Kind->setCurrentIndex(DeviceProfileOf(process.DeviceType).GenerationStartsVirtual ? 0 : std::min<int>(genChannel.ChannelType, 1));
    // A code outside the six signals opens as GenNone.
    Ui.Signal->setCurrentIndex(genChannel.Signal < kGenSignalCount ? genChannel.Signal : 0);
    SelectByData(Ui.VoltRange, genChannel.VoltRange);
    SelectByData(Ui.CurrentType, genChannel.CurrentType);
    SelectByData(Ui.ResistRange, genChannel.ResistRange);
    SelectByData(Ui.RtdType, genChannel.RtdType);
    SelectByData(Ui.Nominal, genChannel.RtdNominal);
    SelectByData(Ui.TcType, genChannel.TcType);
    // A cold-junction channel beyond the list falls back to the first entry.
    Ui.ColdJunction->setCurrentIndex(genChannel.TcjChannel < Ui.ColdJunction->count() ? genChannel.TcjChannel : 0);
    Ui.Comment->setText(genChannel.Serial);

    // Connected only after the stored values are set, so loading a record never triggers the
    // signal proposal in KindChanged.
    connect(Ui.Kind, &QComboBox::currentIndexChanged, this, &TGenChannelDialogForm::KindChanged);
    connect(Ui.Signal, &QComboBox::currentIndexChanged, this, &TGenChannelDialogForm::ShowSignalPage);
    // Called directly, because the connections above came after the initial selection.
    ShowSignalPage();
}

void TGenChannelDialogForm::KindChanged()
{
    // The calibrator's output usually drives what the first unit under test measures.
    if (Ui.Kind->currentIndex() == 1 && DeviceProfileOf(Process.DeviceType).OutputFollowsChannels) {
        for (const TMeasureChannel& channel : Process.Channels) {
            const TSignalKind kind = SignalKindOf(Process.DeviceType, Process.SignalType(channel));
            if (kind == TSignalKind::None || IsReferenceSignal(kind))
                continue;
            Ui.Signal->setCurrentIndex(GenSignalFor(kind));
            break;
        }
    }
    // Covers the case where the signal index stayed the same, so no change signal fired.
    ShowSignalPage();
}

void TGenChannelDialogForm::ShowSignalPage()
{
    const bool device = Ui.Kind->currentIndex() == 1;
    // A virtual source shows no signal page, whatever the signal combo holds.
    const int signal = device ? Ui.Signal->currentIndex() : GenNone;
    TopForm->setRowVisible(Ui.Signal, device);
    switch (signal) {
    case GenCurrent:
    case GenVoltage:
    case GenResistance:
        Ui.Pages->setCurrentIndex(GenPageRange);
        // The range page holds three rows; only the one for the chosen signal stays visible.
        RangeForm->setRowVisible(Ui.CurrentType, signal == GenCurrent);
        RangeForm->setRowVisible(Ui.VoltRange, signal == GenVoltage);
        RangeForm->setRowVisible(Ui.ResistRange, signal == GenResistance);
        break;
    case GenRtd: Ui.Pages->setCurrentIndex(GenPageRtd); break;
    case GenTc: Ui.Pages->setCurrentIndex(GenPageTc); break;
    default: Ui.Pages->setCurrentIndex(GenPageNone); break;
    }
}

void TGenChannelDialogForm::accept()
{
    const bool device = Ui.Kind->currentIndex() == 1;
    const int signal = Ui.Signal->currentIndex();
    // `signal <= GenNone` also catches -1, an empty selection.
    if (device && signal <= GenNone) {
        ShowError(StringText(StringId::kMsgNoSignal));
        Ui.Signal->setFocus();
        return;
    }
    TReferenceCertificate certificate;
    QString typeNumber;
    // Checked before anything is written, so a bad certificate leaves GenChannel untouched.
    if (!ReadCertificateFields(Ui.Certificate, certificate, typeNumber))
        return;
    GenChannel.Certificate = certificate;
    GenChannel.Registry.TypeNumber = typeNumber;
    if (!device) {
        // A virtual source keeps its stored signal and range fields as they were; only its type
        // changes.
        GenChannel.ChannelType = 0;
    } else {
        GenChannel.ChannelType = 1;
        GenChannel.Signal = uint8_t(signal);
        switch (signal) {
        // Each case writes only the fields of its signal; max(0, …) stores 0 when a combo has no
        // selection.
        case GenCurrent: GenChannel.CurrentType = uint8_t(std::max(0, Ui.CurrentType->currentIndex())); break;
        case GenVoltage: GenChannel.VoltRange = uint8_t(std::max(0, Ui.VoltRange->currentIndex())); break;
        case GenResistance: GenChannel.ResistRange = uint8_t(std::max(0, Ui.ResistRange->currentIndex())); break;
        case GenRtd:
            GenChannel.RtdType = uint8_t(std::max(0, Ui.RtdType->currentIndex()));
            GenChannel.RtdNominal = uint8_t(std::max(0, Ui.Nominal->currentIndex()));
            break;
        case GenTc:
            GenChannel.TcType = uint8_t(std::max(0, Ui.TcType->currentIndex()));
            GenChannel.TcjChannel = uint8_t(std::max(0, Ui.ColdJunction->currentIndex()));
            break;
        default: break;
        }
    }
    // The comment is kept in the channel's Serial field, for both kinds.
    GenChannel.Serial = Ui.Comment->text();
    QDialog::accept();
}
