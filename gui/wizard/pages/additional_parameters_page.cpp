/*
 * Shows and stores the uncertainty inputs of a 2009 resistance-thermometer verification, or a note
 * that there is nothing to enter. Enter decides what is visible from the process kind and, for
 * devices with results, from the channels' signal kinds. It then fills the edits from the stored
 * values or from the proposal. Leave has the editor rules check the texts and, if they pass,
 * stores the general settings. FocusOnEntry records a field that the next Enter focuses once.
 */
#include "gui/wizard/pages/additional_parameters_page.h"

#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/signal_kinds.h"
#include "process/editor_rules.h"
#include "model/string_table.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kProposedNote = 1729;     // "(предложено по предыдущему процессу — ...)"
constexpr int kUsualNote = 1791;        // "(предложены обычные значения — ...)"
constexpr uint8_t kCompleted = 2;

// The labels of the uncertainty inputs, in the order of General.Uncertainty.
const std::array<QString, kUncertaintyCount> kUncertaintyLabels{{
    QStringLiteral("Нестабильность темп.\nв термостате (град. С)"),
    QStringLiteral("Предел погрешности\n      измерителя (Ом)"),
    QStringLiteral(" Разрешающая способность\nизмерительного прибора(Ом)"),
    QStringLiteral("     Перепад температуры\nв термостате по горизонтали (°C)"),
    QStringLiteral("   Перепад температуры\nв термостате по вертикали (°C)"),
}};

} // namespace

TAdditionalParametersPage::TAdditionalParametersPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    ChangeBox = new QCheckBox(QStringLiteral("Изменить дополнительные параметры"), this);
    UncertaintyBox = new QGroupBox(QStringLiteral("Параметры для расчета расширенной неопределенности (U)"), this);
    auto* form = new QFormLayout(UncertaintyBox);
    for (size_t i = 0; i < kUncertaintyLabels.size(); ++i) {
        UncertaintyEdits[i] = new TNumericEdit(TNumberSign::Unsigned, UncertaintyBox);
        // The usual inputs are placeholders here; Enter replaces them with stored or proposed
        // values.
        UncertaintyEdits[i]->setText(NumberFieldText(kUsualUncertaintyInputs[i], 6));
        // The accessible name is what Leave quotes between guillemets when it refuses.
        UncertaintyEdits[i]->setAccessibleName(FieldName(kUncertaintyLabels[i]));
        form->addRow(kUncertaintyLabels[i], UncertaintyEdits[i]);
    }
    NothingNote = new QLabel(QStringLiteral("Составляющие расширенной неопределенности вводятся только при "
                                            "поверке ТС по ГОСТ 6651-2009.\nДля этого процесса на этом шаге "
                                            "вводить нечего: нажмите «Далее ->»."),
                             this);
    NothingNote->setWordWrap(true);
    // Placed inside the group box, so the note is hidden whenever the whole group is hidden.
    ProposedNote = new QLabel(StringText(kProposedNote), UncertaintyBox);
    ProposedNote->setWordWrap(true);
    ProposedNote->hide();
    form->addRow(ProposedNote);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChangeBox);
    layout->addWidget(UncertaintyBox);
    layout->addWidget(NothingNote);
    layout->addStretch();

    // A completed process asks before its additional parameters are entered again.
    const bool completed = Context.Process.Condition == kCompleted;
    ChangeBox->setEnabled(completed);
    // A process that is not completed has the box ticked and disabled. A completed one starts
    // unticked and the operator must tick it.
    ChangeBox->setChecked(!completed);
}

bool TAdditionalParametersPage::ChangesAll() const
{
    return ChangeBox->isChecked();
}

TPageEntry TAdditionalParametersPage::Enter(int)
{
    const TCalibrator& process = Context.Process;
    const TProposal& proposal = Context.Proposal;
    bool shown = process.General.ProcessKind == Codes::Rtd2009;
    // For devices with results, the group shows only if at least one channel's signal is a
    // resistance thermometer. For other devices the process kind alone decides.
    if (shown && DeviceProfileOf(process.DeviceType).HasResults) {
        shown = std::any_of(process.Channels.begin(), process.Channels.end(), [&process](const TMeasureChannel& channel) {
            return SignalKindOf(process.DeviceType, process.SignalType(channel)) == TSignalKind::Rtd;
        });
    }
    UncertaintyBox->setVisible(shown);
    NothingNote->setVisible(!shown);
    // The page shows what is stored; inputs never entered are proposed from the previous
    // process, marked as proposals, and stored only when the operator leaves the page.
    const auto& values = process.General.Uncertainty;
    // All inputs being zero counts as never entered. For example, stored {0,0,0,0,0} with a
    // proposal available shows the proposal's inputs, while a single non-zero stored value shows
    // the stored ones.
    const bool neverEntered = std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
    const bool proposed = neverEntered && proposal.Uncertainty;
    for (size_t i = 0; i < values.size(); ++i)
        UncertaintyEdits[i]->setText(NumberFieldText(proposed ? proposal.UncertaintyInputs[i] : values[i], 6));
    // The note's text depends on whether the proposal is the usual values or the previous
    // process's values.
    ProposedNote->setText(StringText(proposal.UsualUncertainty ? kUsualNote : kProposedNote));
    ProposedNote->setVisible(proposed);
    // The focus requested through FocusOnEntry is used on this entry only and then cleared.
    if (QWidget* field = FieldWidget(PendingFocus))
        field->setFocus();
    PendingFocus = TWizardField::None;
    return {};
}

QWidget* TAdditionalParametersPage::FieldWidget(TWizardField field) const
{
    const int input = int(field) - int(TWizardField::Uncertainty0);
    // Maps Uncertainty0 and the fields after it onto the edits by offset. For example, the field
    // whose value is Uncertainty0's plus 2 returns the third edit; any other field returns null.
    return input >= 0 && input < int(kUncertaintyCount) ? UncertaintyEdits[size_t(input)] : nullptr;
}

TPageLeave TAdditionalParametersPage::Leave()
{
    TCalibrator& process = Context.Process;
    // Other process kinds store nothing on this page, and leaving is never refused for them.
    if (process.General.ProcessKind != Codes::Rtd2009)
        return {};
    std::array<QString, kUncertaintyCount> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = UncertaintyEdits[i]->text();
    const TLeaveCheck check = Context.Rules.LeaveUncertaintyPage(texts);
    if (!check.Passed) {
        // The message names the field and what it needs; the question keeps the usual
        // "Изменить?" line of 372.
        QWidget* field = FieldWidget(check.Field);
        // Produces "<status> «<field name>»: <problem>". With no matching field widget, the
        // guillemets enclose an empty name.
        const QString status = StringText(check.StatusId) + QStringLiteral(" «") + (field ? field->accessibleName() : QString())
                             + QStringLiteral("»: ") + check.Problem;
        // Keeps only the question's text after its first line and places it below the status.
        const QString question = status + QLatin1Char('\n') + StringText(check.QuestionId).section(QLatin1Char('\n'), 1);
        return TPageLeave::Refused(question, status, field);
    }
    // Once the check passes, the inputs shown are the ones being stored, so the proposal note no
    // longer applies.
    ProposedNote->hide();
    if (const TRecordOutcome stored = Context.Records.StoreGeneralSettings(process); !stored)
        ShowError(StringText(stored.MessageId));
    return {};
}
