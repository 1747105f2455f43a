/*
 * Lets the operator choose a process type and kind, the stages of a multi-function process, and a
 * comment. Each radio button's id is its code, so checkedId gives the code directly. The click
 * handlers push back choices that cannot be started here, and UpdateStageGroup shows the stage
 * list only for a multi-function kind with a type chosen. accept checks the choices, writes the
 * valid ones into the process, and closes only when every check passes.
 */
#include "gui/wizard/process_type_form.h"

#include "archive/archive_import.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/text_guard.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/messages.h"
#include "model/string_table.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The number of named stages read from the string table and stored in StageFlags.
constexpr int kStageCount = 5;
// Comments longer than this do not fit the process row.
constexpr int kCommentLength = 50;

// A group of radio buttons for the codes 0..count-1 of a code table.
QGroupBox* MakeChoiceGroup(const QString& caption, int base, int count, QButtonGroup* choice, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(group);
    for (int code = 0; code < count; ++code) {
        auto* button = new QRadioButton(Codes::Text(base, code), group);
        // The code is used as the button id, which is what makes Select and checkedId work with
        // codes.
        choice->addButton(button, code);
        layout->addWidget(button);
    }
    return group;
}

void Select(QButtonGroup* choice, int code)
{
    // A code without a button leaves the group's current choice unchanged.
    if (QAbstractButton* button = choice->button(code))
        button->setChecked(true);
}

// A check of "ОК", under the program's own title like every other message.
void ShowCheckFailure(const QString& text)
{
    ShowError(text);
}

} // namespace

TProcessTypeForm::TProcessTypeForm(TCalibrator& process, QWidget* parent)
    : QDialog(parent)
    , Process(process)
    , Types(new QButtonGroup(this))
    , Kinds(new QButtonGroup(this))
    , Stages(new QGroupBox(QStringLiteral("Список этапов"), this))
    , StageItems(new QListWidget(Stages))
    , Comment(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Выбор типа процесса"));
    QGroupBox* typeGroup = MakeChoiceGroup(QStringLiteral("Процесс"), Codes::ProcessTypeBase, 4, Types, this);
    QGroupBox* kindGroup = MakeChoiceGroup(QStringLiteral("Вид процесса"), Codes::ProcessKindBase, 6, Kinds, this);
    // The stored type and kind are preselected, so a multi-function process opens with its stage
    // list shown.
    Select(Types, Process.General.ProcessType);
    Select(Kinds, Process.General.ProcessKind);
    connect(Types, &QButtonGroup::idClicked, this, &TProcessTypeForm::TypeClicked);
    connect(Kinds, &QButtonGroup::idClicked, this, &TProcessTypeForm::KindClicked);

    // Device type 1 names its five stages and remembers which are on; other device
    // types have a fixed list of six that starts unticked.
    QStringList stageNames;
    if (DeviceProfileOf(Process.DeviceType).NamesStages) {
        // Example: s = 1 to 5 gives the texts at SignalBase1 + 1 to SignalBase1 + 5.
        for (int s = 1; s <= kStageCount; ++s)
            stageNames << StringText(Codes::SignalBase1 + s);
    } else {
        stageNames = {QStringLiteral("Ток"), QStringLiteral("Напряжение"), QStringLiteral("Сопротивление"),
                      QStringLiteral("ТП"), QStringLiteral("ТС (ГОСТ 6651-94)"), QStringLiteral("ТС (ГОСТ 6651-2009)")};
    }
    for (int i = 0; i < stageNames.size(); ++i) {
        auto* item = new QListWidgetItem(stageNames[i], StageItems);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Ticks are restored only for device types that name their stages, and list item i maps to
        // StageFlags[i].
        const bool ticked = DeviceProfileOf(Process.DeviceType).NamesStages && Process.General.StageFlags[size_t(i)] != 0;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    auto* stageLayout = new QVBoxLayout(Stages);
    stageLayout->addWidget(StageItems);

    Comment->setMaxLength(kCommentLength);
    GuardDatabaseText(Comment, QStringLiteral("Комментарий"));
    Comment->setText(Process.Commentary);

    QDialogButtonBox* buttons = MakeDialogButtons(this, QStringLiteral("ОК"));   // Enter in the comment confirms

    auto* choices = new QHBoxLayout;
    choices->addWidget(typeGroup);
    choices->addWidget(kindGroup);
    choices->addWidget(Stages);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(new QLabel(QStringLiteral("Комментарий"), this));
    layout->addWidget(Comment);
    layout->addWidget(buttons);
    // Sets the stage list's initial visibility from the preselected choices, because no click has
    // happened yet.
    UpdateStageGroup();
}

void TProcessTypeForm::TypeClicked(int type)
{
    // A multimeter process cannot be started from here.
    if (type == Codes::Multimeter)
        Select(Types, Codes::NoProcessType);
}

void TProcessTypeForm::KindClicked(int kind)
{
    // Nor can a multi-function instrument be newly chosen.
    if (kind == Codes::MultiFunction)
        Select(Kinds, Codes::NoProcessKind);
    UpdateStageGroup();
}

void TProcessTypeForm::UpdateStageGroup()
{
    const int type = Types->checkedId();
    // checkedId is -1 when no button is checked, so the list also stays hidden while no kind or
    // type is chosen.
    Stages->setVisible(Kinds->checkedId() == Codes::MultiFunction && type > Codes::NoProcessType);
}

void TProcessTypeForm::accept()
{
    TGeneralSettings& general = Process.General;
    bool passed = true;
    const int type = Types->checkedId();
    // A type at or below NoProcessType, including -1 for no selection, counts as not chosen.
    if (type <= Codes::NoProcessType) {
        ShowCheckFailure(QStringLiteral("Не выбран тип процесса"));
        passed = false;
    } else {
        // Each valid choice is written at once, so it stays in the process even if another check
        // refuses.
        general.ProcessType = uint8_t(type);
    }
    const int kind = Kinds->checkedId();
    if (kind <= Codes::NoProcessKind) {
        ShowCheckFailure(QStringLiteral("Не выбран вид процесса"));
        passed = false;
    } else {
        // The kind goes through the archive import's confirmation rather than being assigned
        // directly.
        ConfirmArchiveProcessKind(Process, uint8_t(kind));
    }
    // The comment is taken over whether or not the checks pass.
    Process.Commentary = Comment->text();

    if (kind == Codes::MultiFunction) {
        bool anyStage = false;
        if (DeviceProfileOf(Process.DeviceType).NamesStages) {
            // The ticks of the five named stages are read into StageFlags; any tick at all
            // satisfies the check.
            for (int s = 0; s < kStageCount; ++s) {
                if (StageItems->item(s)->checkState() == Qt::Checked) {
                    general.StageFlags[size_t(s)] = 1;
                    anyStage = true;
                }
            }
        }
        if (!anyStage) {
            ShowCheckFailure(QStringLiteral("Не выбрано ни одного этапа"));
            passed = false;
        }
    }
    // Each failed check has already shown its own message, so a single OK can report up to three
    // failures.
    if (passed)
        QDialog::accept();
}
