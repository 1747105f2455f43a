#include "gui/wizard/config_form.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "gui/reports/deviation_panel.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/record_list_panel.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/channel_param_view.h"
#include "gui/wizard/choice_lists.h"
#include "gui/wizard/monte_carlo_dialog.h"
#include "gui/wizard/reference_choice.h"
#include "metrology/number_format.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/device_profile.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "model/signal_kinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include <optional>

namespace {

constexpr int kStageRole = Qt::UserRole;
constexpr int kStepRole = Qt::UserRole + 1;
constexpr uint8_t kCompleted = 2;
constexpr int kProposedNote = 1729;     // "(предложено по предыдущему процессу — ...)"
constexpr int kUsualNote = 1791;        // "(предложены обычные значения — ...)"

// The labels of the uncertainty inputs.
struct TUncertaintyField {
    QString Label;
};
const std::array<TUncertaintyField, kUncertaintyCount> kUncertaintyFields{{
    {QStringLiteral("Нестабильность темп.\nв термостате (град. С)")},
    {QStringLiteral("Предел погрешности\n      измерителя (Ом)")},
    {QStringLiteral(" Разрешающая способность\nизмерительного прибора(Ом)")},
    {QStringLiteral("     Перепад температуры\nв термостате по горизонтали (°C)")},
    {QStringLiteral("   Перепад температуры\nв термостате по вертикали (°C)")},
}};

QPushButton* NewButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

QString Number(const QSqlRecord& row, const char* field, int decimals)
{
    return FormatDecimals(0, decimals, row.value(QLatin1String(field)).toDouble());
}

} // namespace

TConfigForm::TConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, QWidget* parent,
                         TWizardOpening opening)
    : QDialog(parent)
    , Process(process)
    , Database(database)
    , Log(log)
    , Rules(process, opening)
    , OwnEntry(this)
    , Entry(&OwnEntry)
{
    setWindowTitle(QStringLiteral("Конфигурация"));
    // An ordinary process has the single stage 6.
    if (!IsMultiFunction())
        Process.General.Stage = kOrdinaryStage;
    BuildWindow();
    BuildStepTree();
    connect(&Notices, &TChangeNotices::Changed, this, &TConfigForm::ApplyChange);
    Open();
}

TConfigForm::~TConfigForm() = default;

bool TConfigForm::IsMultiFunction() const
{
    return Process.General.ProcessKind == Codes::MultiFunction;
}

bool TConfigForm::IsArchiveProcess() const
{
    return Process.ArchiveSource != 0;
}

bool TConfigForm::IsCompleted() const
{
    return Process.Condition == kCompleted;
}

// ---------------------------------------------------------------------------
// window

void TConfigForm::BuildWindow()
{
    Ui.Steps = new QTreeWidget(this);
    Ui.Steps->setHeaderHidden(true);
    Ui.Steps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Ui.Steps->setItemsExpandable(false);
    Ui.Steps->setRootIsDecorated(false);
    Ui.Pages = new QStackedWidget(this);
    Ui.Pages->addWidget(BuildProcessPage());
    Ui.Pages->addWidget(BuildReferencePage());
    Ui.Pages->addWidget(BuildChannelPage());
    Ui.Pages->addWidget(BuildPointPage());
    Ui.Pages->addWidget(BuildSwitcherPage());
    Ui.Pages->addWidget(BuildAdditionalPage());
    Ui.Pages->addWidget(BuildStatusPage());
    Ui.Pages->addWidget(BuildResultPage());

    // A page taller than the screen leaves (a desktop scaled to 150 %) scrolls instead of
    // pushing the wizard's buttons off the screen.
    auto* pageScroll = new QScrollArea(this);
    pageScroll->setWidget(Ui.Pages);
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(Ui.Steps);
    splitter->addWidget(pageScroll);
    splitter->setStretchFactor(1, 1);

    Ui.ExitButton = NewButton(QStringLiteral("Выход"), this);
    Ui.BackButton = NewButton(QStringLiteral("<- Назад"), this);
    Ui.BackButton->setToolTip(QStringLiteral("Предыдущий шаг конфигурации"));
    Ui.NextButton = NewButton(QStringLiteral("Далее ->"), this);
    Ui.NextButton->setToolTip(QStringLiteral("Следующий шаг конфигурации"));
    Ui.ReportButton = NewButton(QStringLiteral("Отчет"), this);
    Ui.Status = new QLabel(this);
    connect(Ui.ExitButton, &QPushButton::clicked, this, &TConfigForm::ExitClicked);
    connect(Ui.BackButton, &QPushButton::clicked, this, &TConfigForm::Back);
    connect(Ui.NextButton, &QPushButton::clicked, this, &TConfigForm::Next);
    connect(Ui.ReportButton, &QPushButton::clicked, this, &TConfigForm::ReportClicked);
    connect(Ui.Steps, &QTreeWidget::currentItemChanged, this, &TConfigForm::TreeEntryChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Ui.ExitButton);
    buttons->addStretch();
    buttons->addWidget(Ui.BackButton);
    buttons->addWidget(Ui.NextButton);
    buttons->addWidget(Ui.ReportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    layout->addWidget(Ui.Status);
    resize(900, 560);
}

QWidget* TConfigForm::BuildProcessPage()
{
    auto* page = new QWidget(this);
    auto* managerBox = new QGroupBox(QStringLiteral("Поверитель"), page);
    Ui.Manager = new QComboBox(managerBox);
    Ui.ManagerEdit = NewButton(QStringLiteral("Правка"), managerBox);
    Ui.ManagerEdit->setToolTip(QStringLiteral("Вызов таблицы поверителей"));
    auto* managerRow = new QHBoxLayout(managerBox);
    managerRow->addWidget(Ui.Manager, 1);
    managerRow->addWidget(Ui.ManagerEdit);

    auto* deviceBox = new QGroupBox(QStringLiteral("Прибор"), page);
    Ui.Device = new QComboBox(deviceBox);
    Ui.DeviceEdit = NewButton(QStringLiteral("Правка"), deviceBox);
    Ui.DeviceEdit->setToolTip(QStringLiteral("Вызов таблицы приборов"));
    auto* deviceRow = new QHBoxLayout(deviceBox);
    deviceRow->addWidget(Ui.Device, 1);
    deviceRow->addWidget(Ui.DeviceEdit);

    auto* conditions = new QGroupBox(QStringLiteral("Условия поверки"), page);
    auto* conditionForm = new QFormLayout(conditions);
    Ui.AirTemperature = new TNumericEdit(TNumberSign::Unsigned, conditions);
    Ui.Humidity = new TNumericEdit(TNumberSign::Unsigned, conditions);
    Ui.Pressure = new TNumericEdit(TNumberSign::Unsigned, conditions);
    Ui.Date = new QDateEdit(conditions);
    // Day, month and the calendar's names in Russian whatever the desktop's language.
    Ui.Date->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    Ui.Date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Ui.Date->setCalendarPopup(true);
    conditionForm->addRow(QStringLiteral("Температура воздуха в лаборатории, °С:"), Ui.AirTemperature);
    conditionForm->addRow(QStringLiteral("Относительная влажность воздуха, %:"), Ui.Humidity);
    conditionForm->addRow(QStringLiteral("Атмосферное давление, мм.рт.ст.:"), Ui.Pressure);
    Ui.ConditionsProposed = new QLabel(StringText(kProposedNote), conditions);
    Ui.ConditionsProposed->setWordWrap(true);
    Ui.ConditionsProposed->hide();
    conditionForm->addRow(Ui.ConditionsProposed);
    conditionForm->addRow(QStringLiteral("Дата проведения процесса:"), Ui.Date);

    Ui.SampleGroup = new QGroupBox(QStringLiteral("Параметры выборки"), page);
    auto* sampleForm = new QFormLayout(Ui.SampleGroup);
    Ui.SampleCount = new QLineEdit(Ui.SampleGroup);
    sampleForm->addRow(QStringLiteral("Количество отсчетов:"), Ui.SampleCount);

    // What the protocol says of itself; the number is given on the first print.
    auto* protocolBox = new QGroupBox(QStringLiteral("Протокол"), page);
    auto* protocolForm = new QFormLayout(protocolBox);
    Ui.ProtocolNumber = new QLabel(protocolBox);
    Ui.Owner = new QLineEdit(protocolBox);
    Ui.Owner->setMaxLength(kProtocolOwnerLength);
    Ui.Procedure = new QLineEdit(protocolBox);
    Ui.Procedure->setMaxLength(kProtocolProcedureLength);
    GuardDatabaseText(Ui.Owner, QStringLiteral("Владелец СИ"));
    GuardDatabaseText(Ui.Procedure, QStringLiteral("Методика поверки"));
    protocolForm->addRow(QStringLiteral("Номер протокола:"), Ui.ProtocolNumber);
    protocolForm->addRow(QStringLiteral("Владелец СИ:"), Ui.Owner);
    protocolForm->addRow(QStringLiteral("Методика поверки:"), Ui.Procedure);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(managerBox);
    layout->addWidget(deviceBox);
    layout->addWidget(conditions);
    layout->addWidget(Ui.SampleGroup);
    layout->addWidget(protocolBox);
    layout->addStretch();

    connect(Ui.ManagerEdit, &QPushButton::clicked, this, &TConfigForm::EditManagers);
    connect(Ui.DeviceEdit, &QPushButton::clicked, this, &TConfigForm::EditDevices);
    // A chosen operator or device, and a condition that reads as a number, are taken over at once.
    connect(Ui.Manager, &QComboBox::activated, this, [this] { Process.ManagerId = SelectedData(Ui.Manager, 0); });
    connect(Ui.Device, &QComboBox::activated, this,
            [this] { Process.General.DeviceId = SelectedData(Ui.Device, 0); });
    auto takeOver = [this](TNumericEdit* edit, float& member) {
        connect(edit, &QLineEdit::editingFinished, this, [edit, &member] {
            double value = 0.0;
            if (ParseNumberText(edit->text(), value))
                member = float(value);
        });
    };
    takeOver(Ui.AirTemperature, Process.General.AirTemperature);
    takeOver(Ui.Humidity, Process.General.Humidity);
    takeOver(Ui.Pressure, Process.General.Pressure);
    connect(Ui.Owner, &QLineEdit::textChanged, this, [this](const QString& text) { Process.Protocol.Owner = text; });
    connect(Ui.Procedure, &QLineEdit::textChanged, this,
            [this](const QString& text) { Process.Protocol.Procedure = text; });
    connect(Ui.SampleCount, &QLineEdit::editingFinished, this, [this] {
        double value = 0.0;
        if (ParseNumberText(Ui.SampleCount->text(), value) && value >= 1.0 && value < 256.0)
            Process.General.SampleCount = uint8_t(value);
    });
    return page;
}

QWidget* TConfigForm::BuildReferencePage()
{
    auto* page = new QWidget(this);
    using TButtons = TRecordListPanel::TButtons;
    auto* etrBox = new QGroupBox(StringText(StringId::kLabelEtrParameters), page);
    auto* etrs = new TRecordListPanel(EtrList,
                                      {FieldColumn(QStringLiteral("№ ЭТС п/п"), QStringLiteral("ETR_TYPE_ID")),
                                       FieldColumn(QStringLiteral("Название ЭТС"), QStringLiteral("ETR_TYPE_NAME"), 200)},
                                      TButtons::Beside, etrBox);
    etrs->AddEditDelete([this] { AddEtr(); }, [this] { EditEtr(); }, [this] { DeleteEtr(); });
    Ui.Etrs = etrs->Grid();
    Ui.EtrAdd = etrs->Buttons()[0];
    Ui.EtrEdit = etrs->Buttons()[1];
    Ui.EtrDelete = etrs->Buttons()[2];
    (new QVBoxLayout(etrBox))->addWidget(etrs);

    auto* etcBox = new QGroupBox(StringText(StringId::kLabelEtcParameters), page);
    auto* etcs = new TRecordListPanel(
        EtcList,
        {FieldColumn(QStringLiteral("№ ЭТП в БД"), QStringLiteral("ETC_ID")),
         {StringText(StringId::kLabelEtcType),
          [](const QSqlRecord& row) { return Codes::Text(Codes::RefTcTypeBase, row.value(QStringLiteral("ETC_TYPE")).toInt()); }},
         FieldColumn(QStringLiteral("Название ЭТП"), QStringLiteral("ETC_NAME"), 200),
         FieldColumn(QStringLiteral("Кол-во точек"), QStringLiteral("ETC_POINT_COUNT"))},
        TButtons::Beside, etcBox);
    etcs->AddEditDelete([this] { AddEtc(); }, [this] { EditEtc(); }, [this] { DeleteEtc(); });
    Ui.Etcs = etcs->Grid();
    Ui.EtcAdd = etcs->Buttons()[0];
    Ui.EtcEdit = etcs->Buttons()[1];
    Ui.EtcDelete = etcs->Buttons()[2];
    (new QVBoxLayout(etcBox))->addWidget(etcs);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(etrBox);
    layout->addWidget(etcBox);
    return page;
}

QWidget* TConfigForm::BuildChannelPage()
{
    auto* page = new QWidget(this);
    using TButtons = TRecordListPanel::TButtons;
    auto* listBox = new QGroupBox(QStringLiteral("Список каналов измерения"), page);
    Ui.Parameters = new QTableWidget(0, 2, listBox);
    Ui.Parameters->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    Ui.Parameters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Ui.Parameters->verticalHeader()->setVisible(false);
    Ui.Parameters->resizeColumnsToContents();   // the titles whole at any font
    GuardColumns(*Ui.Parameters);
    auto* channels = new TRecordListPanel(ChannelList,
                                          {FieldColumn(QStringLiteral("№ Канала"), QStringLiteral("CHANNEL_NUMBER")),
                                           FieldColumn(QStringLiteral("Серийный № датчика"), QStringLiteral("SERIAL"), 140)},
                                          TButtons::Below, listBox, Ui.Parameters);
    Ui.Channels = channels->Grid();
    Ui.ChannelAdd = channels->AddAction(QStringLiteral("Добавить"), [this] { AddChannel(); });
    Ui.ChannelCopy = channels->AddAction(QStringLiteral("Копия"), [this] { CopyChannel(); });
    Ui.ChannelEdit = channels->AddAction(QStringLiteral("Изменить"), [this] { EditChannel(); });
    Ui.ChannelDelete = channels->AddAction(QStringLiteral("Удалить"), [this] { DeleteChannel(); });
    (new QVBoxLayout(listBox))->addWidget(channels);

    auto* genBox = new QGroupBox(QStringLiteral("Канал генерации"), page);
    auto* genChannels = new TRecordListPanel(
        GenChannelList,
        {FieldColumn(QStringLiteral("№ типа"), QStringLiteral("CHAN_ID")),
         {QStringLiteral("Тип прибора"),
          [](const QSqlRecord& row) { return Codes::DeviceLabel(row.value(QStringLiteral("DEVICE_TYPE")).toInt()); }},
         FieldColumn(QStringLiteral("Название типа"), QStringLiteral("SERIAL"), 200)},
        TButtons::Below, genBox);
    genChannels->AddEditDelete([this] { AddGenChannel(); }, [this] { EditGenChannel(); }, [this] { DeleteGenChannel(); });
    Ui.GenChannels = genChannels->Grid();
    Ui.GenAdd = genChannels->Buttons()[0];
    Ui.GenEdit = genChannels->Buttons()[1];
    Ui.GenDelete = genChannels->Buttons()[2];
    Ui.GenChannelChoice = new QComboBox(genBox);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(new QLabel(QStringLiteral("Используемый канал генерации:"), genBox));
    choiceRow->addWidget(Ui.GenChannelChoice, 1);
    auto* genLayout = new QVBoxLayout(genBox);
    genLayout->addWidget(genChannels, 1);
    genLayout->addLayout(choiceRow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(listBox, 1);
    layout->addWidget(genBox, 1);

    connect(Ui.Channels, &TRecordGrid::RowPicked, this, &TConfigForm::ShowChannelParameters);
    return page;
}

QWidget* TConfigForm::BuildPointPage()
{
    auto* page = new QWidget(this);
    auto* common = new QGroupBox(QStringLiteral("Общие параметры"), page);
    auto* commonForm = new QFormLayout(common);
    Ui.Reference = new QComboBox(common);
    Ui.Units = new QComboBox(common);
    commonForm->addRow(QStringLiteral("Эталонный канал"), Ui.Reference);
    commonForm->addRow(QStringLiteral("Единицы измерения"), Ui.Units);

    auto* pointBox = new QGroupBox(QStringLiteral("Точки работы"), page);
    auto* points = new TRecordListPanel(
        PointList,
        {FieldColumn(QStringLiteral("№ точки"), QStringLiteral("POINT_NUMBER")),
         {StringText(StringId::kLabelTargetValue), [](const QSqlRecord& row) { return Number(row, "TARGET_VALUE", 4); }},
         {StringText(StringId::kLabelReference),
          [](const QSqlRecord& row) {
              return Codes::EtalonModeDescription(row.value(QStringLiteral("ETALON_TYPE")).toInt(),
                                                  row.value(QStringLiteral("ETALON_CHANNEL")).toInt());
          }},
         {StringText(StringId::kLabelDeviation), [](const QSqlRecord& row) { return Number(row, "MAX_TARGET_ERROR", 4); }},
         {StringText(StringId::kLabelTravel), [](const QSqlRecord& row) { return Number(row, "MAX_TRAVEL", 4); }},
         {StringText(StringId::kLabelEtrSensitivity), [](const QSqlRecord& row) { return Number(row, "ETR_SENSE", 6); }},
         {QStringLiteral("Случ. эфф. ТС"), [](const QSqlRecord& row) { return Number(row, "SLUCH_EFF_RTD", 6); }},
         {QStringLiteral("Случ. эфф. термостата"), [](const QSqlRecord& row) { return Number(row, "SLUCH_EFF_THERMO", 6); }}},
        TRecordListPanel::TButtons::Beside, pointBox);
    points->AddEditDelete([this] { AddPoint(); }, [this] { EditPoint(); }, [this] { DeletePoint(); },
                          QStringLiteral("Правка"));
    Ui.Points = points->Grid();
    Ui.PointAdd = points->Buttons()[0];
    Ui.PointEdit = points->Buttons()[1];
    Ui.PointDelete = points->Buttons()[2];
    (new QVBoxLayout(pointBox))->addWidget(points);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(common);
    layout->addWidget(pointBox, 1);
    connect(Ui.Reference, &QComboBox::currentIndexChanged, this, [this] {
        if (!Suppressed)
            ReferenceChosen();
    });
    return page;
}

QWidget* TConfigForm::BuildSwitcherPage()
{
    auto* page = new QWidget(this);
    auto* box = new QGroupBox(StringText(StringId::kLabelChannelSwitch), page);
    Ui.Switcher = new QComboBox(box);
    Ui.Switcher->addItem(QStringLiteral("Ручной"));
    Ui.Switcher->setEnabled(false);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(Ui.Switcher);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget* TConfigForm::BuildAdditionalPage()
{
    auto* page = new QWidget(this);
    Ui.ChangeAdditional = new QCheckBox(QStringLiteral("Изменить дополнительные параметры"), page);
    Ui.UncertaintyGroup = new QGroupBox(QStringLiteral("Параметры для расчета расширенной неопределенности (U)"), page);
    auto* form = new QFormLayout(Ui.UncertaintyGroup);
    for (size_t i = 0; i < kUncertaintyFields.size(); ++i) {
        Ui.Uncertainty[i] = new TNumericEdit(TNumberSign::Unsigned, Ui.UncertaintyGroup);
        Ui.Uncertainty[i]->setText(NumberFieldText(kUsualUncertaintyInputs[i], 6));
        Ui.Uncertainty[i]->setAccessibleName(FieldName(kUncertaintyFields[i].Label));
        form->addRow(kUncertaintyFields[i].Label, Ui.Uncertainty[i]);
    }
    Ui.NothingToEnter = new QLabel(QStringLiteral("Составляющие расширенной неопределенности вводятся только при "
                                                  "поверке ТС по ГОСТ 6651-2009.\nДля этого процесса на этом шаге "
                                                  "вводить нечего: нажмите «Далее ->»."),
                                   page);
    Ui.NothingToEnter->setWordWrap(true);
    Ui.UncertaintyProposed = new QLabel(StringText(kProposedNote), Ui.UncertaintyGroup);
    Ui.UncertaintyProposed->setWordWrap(true);
    Ui.UncertaintyProposed->hide();
    form->addRow(Ui.UncertaintyProposed);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Ui.ChangeAdditional);
    layout->addWidget(Ui.UncertaintyGroup);
    layout->addWidget(Ui.NothingToEnter);
    layout->addStretch();
    return page;
}

QWidget* TConfigForm::BuildStatusPage()
{
    auto* page = new QWidget(this);
    Ui.Work = NewButton(QStringLiteral("Работа"), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Ui.Work);
    layout->addStretch();
    connect(Ui.Work, &QPushButton::clicked, this, [this] {
        // The process window: what the process holds, for the operator's overview.
        QDialog window(this);
        window.setWindowTitle(QStringLiteral("Процесс"));
        auto* text = new QLabel(QStringLiteral("№ процесса: %1\n").arg(Process.PartyNumber) + StringText(StringId::kLabelProcessType)
                                    + Codes::Text(Codes::ProcessTypeBase, Process.General.ProcessType) + QLatin1Char('\n')
                                    + StringText(StringId::kLabelProcessKind) + Codes::Text(Codes::ProcessKindBase, Process.General.ProcessKind)
                                    + QStringLiteral("\nКаналов: %1\nТочек: %2").arg(Process.Channels.size()).arg(Process.Points.size()),
                                &window);
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &window);
        connect(close, &QDialogButtonBox::rejected, &window, &QDialog::reject);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(text);
        layout->addWidget(close);
        window.exec();
    });
    return page;
}

QWidget* TConfigForm::BuildResultPage()
{
    Ui.ResultView = new QTreeWidget(this);
    Ui.ResultView->setHeaderHidden(true);
    Ui.ResultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Verdicts, reasons and budget lines are read whole: the tree takes the page's full width
    // above the chart, and a line longer than that scrolls sideways, never cut short.
    Ui.ResultView->header()->setStretchLastSection(false);
    Ui.ResultView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Ui.Deviation = new TDeviationPanel(this);
    // The Monte Carlo check of the budgets and characteristics, under the tree.
    Ui.MonteCarlo = NewButton(StringText(StringId::kMonteCarloCheck), this);
    Ui.MonteCarlo->setEnabled(false);
    connect(Ui.MonteCarlo, &QPushButton::clicked, this, &TConfigForm::MonteCarloClicked);
    auto* treeSide = new QWidget(this);
    auto* treeLayout = new QVBoxLayout(treeSide);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(Ui.ResultView, 1);
    treeLayout->addWidget(Ui.MonteCarlo, 0, Qt::AlignLeft);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(treeSide);
    split->addWidget(Ui.Deviation);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    return split;
}

void TConfigForm::BuildStepTree()
{
    Suppressed = true;
    Ui.Steps->clear();
    auto* root = new QTreeWidgetItem(Ui.Steps, {StringText(StringId::kLabelProcessSteps)});
    root->setData(0, kStageRole, 0);
    root->setData(0, kStepRole, int(StepRoot));
    auto addSteps = [](QTreeWidgetItem* parent, int stage, const std::vector<int>& steps) {
        for (int step : steps) {
            auto* entry = new QTreeWidgetItem(parent, {StringText(StringId::kLabelFirstStep + step)});
            entry->setData(0, kStageRole, stage);
            entry->setData(0, kStepRole, step);
        }
    };
    const std::vector<int> allSteps{0, 1, 2, 3, 4, 5, 6};
    if (IsMultiFunction()) {
        for (int stage = 1; stage <= 5; ++stage) {
            if (!Process.General.StageFlags[size_t(stage - 1)])
                continue;
            auto* entry = new QTreeWidgetItem(Ui.Steps, {StringText(StringId::kLabelStage) + QStringLiteral(" '")
                                                         + StringText(Codes::SignalBase1 + stage) + QLatin1Char('\'')});
            entry->setData(0, kStageRole, stage);
            entry->setData(0, kStepRole, int(StepReferences));
            addSteps(entry, stage, allSteps);
        }
    } else if (!IsArchiveProcess()) {
        addSteps(root, kOrdinaryStage, allSteps);
    } else if (Process.General.ArchiveKind == 0) {
        addSteps(root, kOrdinaryStage, {StepAdditional, StepResults});
    } else {
        addSteps(root, kOrdinaryStage, {StepResults});
    }
    Ui.Steps->expandAll();
    Ui.Steps->setCurrentItem(root);
    Current = root;
    Suppressed = false;
}

int TConfigForm::StageOf(const QTreeWidgetItem* entry)
{
    return entry ? entry->data(0, kStageRole).toInt() : 0;
}

int TConfigForm::StepOf(const QTreeWidgetItem* entry)
{
    return entry ? entry->data(0, kStepRole).toInt() : int(StepRoot);
}

void TConfigForm::Open()
{
    Suppressed = true;
    FillChoiceLists();
    // A completed process asks before its additional parameters are entered again.
    Ui.ChangeAdditional->setEnabled(IsCompleted());
    Ui.ChangeAdditional->setChecked(!IsCompleted());
    RefreshReferenceLists();
    Proposal = Rules.Propose(Database);
    Suppressed = false;
    EnterRoot();
    Ui.ReportButton->setVisible(IsCompleted());
    UpdateNavigation();
}

// ---------------------------------------------------------------------------
// choice lists

void TConfigForm::FillChoiceLists()
{
    FillManagers();
    FillDevices();
    FillGenChannelChoice();
}

void TConfigForm::FillManagers()
{
    const TPickList managers = TDirectoryStore(Database).ManagerPickList();
    FillPickList(Ui.Manager, managers);
    if (!SelectByData(Ui.Manager, Process.ManagerId) && managers.Ids.size() == 1) {
        Ui.Manager->setCurrentIndex(0);
        Process.ManagerId = managers.Ids.front();
    }
}

void TConfigForm::FillDevices()
{
    const TPickList devices = TDirectoryStore(Database).DevicePickList(Process);
    FillPickList(Ui.Device, devices);
    if (!SelectByData(Ui.Device, Process.General.DeviceId) && devices.Ids.size() == 1) {
        Ui.Device->setCurrentIndex(0);
        Process.General.DeviceId = devices.Ids.front();
    }
}

void TConfigForm::FillGenChannelChoice()
{
    FillPickList(Ui.GenChannelChoice, TDirectoryStore(Database).GenChannelPickList(Process.DeviceType));
    SelectByData(Ui.GenChannelChoice, Process.GenChannel.GenChanId);
}

void TConfigForm::FillReferenceChoice()
{
    const bool suppressed = Suppressed;
    Suppressed = true;
    const auto choices = ReferenceChoices(Process, true);
    FillReferenceList(Ui.Reference, choices);
    Ui.Reference->setCurrentIndex(FindReferenceChoice(choices, Process.CommonEtalon, Process.CommonEtalonChannel));
    Suppressed = suppressed;
}

void TConfigForm::FillUnits()
{
    FillCodeList(Ui.Units, Codes::ToleranceModeBase2, 2);
    SelectByData(Ui.Units, Process.ToleranceMode);
}

void TConfigForm::ReferenceChosen()
{
    ApplyReferenceChoice();
}

void TConfigForm::ApplyReferenceChoice()
{
    uint8_t mode = 0, channel = 0;
    if (SelectedReference(Ui.Reference, mode, channel)) {
        Process.CommonEtalon = mode;
        Process.CommonEtalonChannel = channel;
    }
    const bool measuring = Process.CommonEtalon == Codes::EtalonMeasuring;
    const bool budget = measuring && Process.General.ProcessKind == Codes::Rtd2009;
    Ui.Points->setColumnHidden(2, Process.CommonEtalon != Codes::EtalonPerPoint);
    Ui.Points->setColumnHidden(3, !measuring);
    Ui.Points->setColumnHidden(4, !measuring);
    for (int column = 5; column <= 7; ++column)
        Ui.Points->setColumnHidden(column, !budget);
}

void TConfigForm::RefreshReferenceLists()
{
    TReferenceStore(Database).ListEtrs(EtrList);
    TReferenceStore(Database).ListEtcs(EtcList);
    TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
}

void TConfigForm::ShowChannelParameters()
{
    Ui.Parameters->setRowCount(0);
    const TRowId chanId = ChannelList.CurrentId();
    if (chanId == 0 || !TChannelStore(Database).ListChannelParams(ChannelParamList, chanId))
        return;
    TBrowseRows* rows = ChannelParamList.Model();
    std::vector<double> values(kShownChannelParams, 0.0);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QSqlRecord record = rows->record(row);
        const int number = record.value(QStringLiteral("PARAM_NUMBER")).toInt();
        if (number >= 0 && number < kShownChannelParams)
            values[size_t(number)] = record.value(QStringLiteral("PARAM_VALUE")).toDouble();
    }
    const auto shown = ChannelParamRows(Process.DeviceType, values);
    Ui.Parameters->setRowCount(int(shown.size()));
    for (size_t row = 0; row < shown.size(); ++row) {
        Ui.Parameters->setItem(int(row), 0, new QTableWidgetItem(shown[row].first));
        Ui.Parameters->setItem(int(row), 1, new QTableWidgetItem(shown[row].second));
    }
    Ui.Parameters->resizeColumnsToContents();
}

// ---------------------------------------------------------------------------
// navigation

void TConfigForm::UpdateNavigation()
{
    QTreeWidgetItem* below = Ui.Steps->itemBelow(Current);
    Ui.BackButton->setEnabled(Ui.Steps->itemAbove(Current) != nullptr);
    Ui.NextButton->setEnabled(below != nullptr);
    Ui.ReportButton->setEnabled(IsCompleted() || below == nullptr);
}

void TConfigForm::Next()
{
    if (QTreeWidgetItem* next = Ui.Steps->itemBelow(Current))
        SelectEntry(next);
    UpdateNavigation();
}

void TConfigForm::Back()
{
    if (QTreeWidgetItem* previous = Ui.Steps->itemAbove(Current))
        SelectEntry(previous);
    UpdateNavigation();
}

void TConfigForm::TreeEntryChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (Suppressed || !current || current == Current)
        return;
    // The tree is still inside the click (or key) that moved it and selects the clicked
    // entry once this returns; the leaving and entering rules run after that, so that
    // their question boxes and editors, a refusal, or a results page that sends the
    // operator back one step leave the tree marking the entry whose page is shown.
    QTimer::singleShot(0, this, [this, current] {
        if (current != Current)
            SelectEntry(current);
        ShowCurrentEntry();
    });
}

void TConfigForm::ShowCurrentEntry()
{
    Suppressed = true;
    Ui.Steps->setCurrentItem(Current);
    Suppressed = false;
}

bool TConfigForm::SelectEntry(QTreeWidgetItem* entry)
{
    if (!entry || entry == Current)
        return false;
    if (!LeaveEntry(Current)) {
        ShowCurrentEntry();
        return false;
    }
    // The status line tells what is wrong now: a step left behind has nothing to say.
    SetStatus(QString());
    Suppressed = true;
    Ui.Steps->setCurrentItem(entry);
    Suppressed = false;
    Current = entry;
    const bool goBack = EnterEntry(entry);
    UpdateNavigation();
    if (goBack) {
        // A step that sends the operator back says why; that reason stays on the step shown.
        const QString why = Ui.Status->text();
        Back();
        Ui.Status->setText(why);
    }
    return true;
}

bool TConfigForm::EnterEntry(QTreeWidgetItem* entry)
{
    switch (StepOf(entry)) {
    case StepRoot: EnterRoot(); break;
    case StepReferences:
        TReferenceStore(Database).ListEtrs(EtrList);
        TReferenceStore(Database).ListEtcs(EtcList);
        Ui.Pages->setCurrentIndex(ReferencePage);
        break;
    case StepChannels: EnterChannels(StageOf(entry)); break;
    case StepPoints: EnterPoints(); break;
    case StepSwitcher: Ui.Pages->setCurrentIndex(SwitcherPage); break;
    case StepAdditional: EnterAdditional(); break;
    case StepStatus: Ui.Pages->setCurrentIndex(StatusPage); break;
    case StepResults: return EnterResults();
    default: break;
    }
    return false;
}

void TConfigForm::EnterRoot()
{
    // Conditions never entered are proposed from the previous process, marked as such
    // until the operator leaves the page with them.
    const TGeneralSettings& g = Process.General;
    const bool proposed = Proposal.Conditions && g.AirTemperature == 0.0f && g.Humidity == 0.0f && g.Pressure == 0.0f;
    Ui.AirTemperature->setText(NumberFieldText(proposed ? Proposal.AirTemperature : g.AirTemperature, 1));
    Ui.Humidity->setText(NumberFieldText(proposed ? Proposal.Humidity : g.Humidity, 1));
    Ui.Pressure->setText(NumberFieldText(proposed ? Proposal.Pressure : g.Pressure, 1));
    Ui.ConditionsProposed->setVisible(proposed);
    Ui.SampleCount->setText(QString::number(Process.General.SampleCount));
    Ui.Date->setDate(FromDayCount(Process.PartyDateTime).date());
    const bool numbered = ProtocolIsNumbered(Process);
    Ui.ProtocolNumber->setText(!numbered ? QStringLiteral("не присваивается протоколу серии")
                               : Process.Protocol.Number.isEmpty() ? QStringLiteral("присваивается при первой печати")
                                                                   : Process.Protocol.Number);
    Ui.Owner->setText(Process.Protocol.Owner);
    Ui.Procedure->setText(Process.Protocol.Procedure);
    const QString defaultProcedure = LoadLaboratoryIdentity().Procedure;
    Ui.Procedure->setPlaceholderText(defaultProcedure.isEmpty()
                                         ? QString()
                                         : QStringLiteral("по умолчанию: %1").arg(defaultProcedure));
    FillDevices();
    FillManagers();
    Ui.SampleGroup->setVisible(!IsArchiveProcess());
    Ui.Pages->setCurrentIndex(ProcessPage);
}

void TConfigForm::EnterChannels(int stage)
{
    Process.General.Stage = uint8_t(stage);
    TChannelStore(Database).ListChannels(ChannelList, Process.PartyId, stage);
    if (!IsMultiFunction()) {
        ShowChannelParameters();
        if (Process.Channels.empty())
            Records.LoadChannels(Process);
    }
    TDirectoryStore(Database).ListGenChannels(GenChannelList, Process.DeviceType);
    Ui.Pages->setCurrentIndex(ChannelPage);
}

void TConfigForm::EnterPoints()
{
    // The lists are filled when the channels step is left; a page reached directly from
    // the tree shows them all the same.
    FillReferenceChoice();
    FillUnits();
    TChannelStore(Database).ListPoints(PointList, Process);
    ApplyReferenceChoice();
    Ui.Pages->setCurrentIndex(PointPage);
}

void TConfigForm::EnterAdditional()
{
    bool shown = Process.General.ProcessKind == Codes::Rtd2009;
    if (shown && DeviceProfileOf(Process.DeviceType).HasResults) {
        shown = std::any_of(Process.Channels.begin(), Process.Channels.end(), [this](const TMeasureChannel& channel) {
            return SignalKindOf(Process.DeviceType, Process.SignalType(channel)) == TSignalKind::Rtd;
        });
    }
    Ui.UncertaintyGroup->setVisible(shown);
    Ui.NothingToEnter->setVisible(!shown);
    // The page shows what is stored; inputs never entered are proposed from the previous
    // process, marked as proposals, and stored only when the operator leaves the page.
    const auto& values = Process.General.Uncertainty;
    const bool neverEntered = std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
    const bool proposed = neverEntered && Proposal.Uncertainty;
    for (size_t i = 0; i < values.size(); ++i)
        Ui.Uncertainty[i]->setText(NumberFieldText(proposed ? Proposal.UncertaintyInputs[i] : values[i], 6));
    Ui.UncertaintyProposed->setText(StringText(Proposal.UsualUncertainty ? kUsualNote : kProposedNote));
    Ui.UncertaintyProposed->setVisible(proposed);
    Ui.Pages->setCurrentIndex(AdditionalPage);
    if (QWidget* field = FieldWidget(PendingFocus))
        field->setFocus();
    PendingFocus = TWizardField::None;
}

bool TConfigForm::EnterResults()
{
    Ui.Pages->setCurrentIndex(ResultPage);
    Ui.ReportButton->setVisible(true);
    // Everything the evaluation of a new record will lack is asked for before its results,
    // where it belongs; a completed record asks again when the operator wants to change
    // its inputs. Nothing is asked while the results are built.
    if (IsArchiveProcess() && DeviceProfileOf(Process.DeviceType).HasResults && Process.General.ArchiveKind == 0
        && !Process.Channels.empty()) {
        const bool changeAll = IsCompleted() && Ui.ChangeAdditional->isChecked();
        if (!IsCompleted() || changeAll) {
            std::optional<TWizardQuestion> page;
            if (!Rules.Ask(*Entry, changeAll, page)) {
                Ui.ResultView->clear();
                return true;
            }
            if (page) {
                // an input of the uncertainty page: back there, naming it
                Ui.ResultView->clear();
                SetStatus(page->Why);
                PendingFocus = page->Field;
                return true;
            }
        }
    }
    BuildResults();
    return false;
}

void TConfigForm::BuildResults()
{
    BuildResultTree(Tree, Process);
    ShowResultTree();
    // The charts read the results of the same inputs the tree has just settled.
    if (Process.ArchiveOpened) {
        auto store = std::make_unique<TChannelDataStore>();
        EvaluateForCharts(Process, *store);
        Ui.Deviation->ShowResults(Process, *store);
    } else {
        Ui.Deviation->Clear();
    }
    Ui.MonteCarlo->setEnabled(Process.ArchiveOpened);
}

void TConfigForm::MonteCarloClicked()
{
    if (!Process.ArchiveOpened)
        return;
    auto store = std::make_unique<TChannelDataStore>();
    EvaluateForCharts(Process, *store);
    TMonteCarloDialog dialog(Process, *store, this);
    dialog.Start();
    dialog.exec();
}

void TConfigForm::ShowResultTree()
{
    Ui.ResultView->clear();
    std::function<void(QTreeWidgetItem*, const TResultTreeNode&)> add = [&add](QTreeWidgetItem* item,
                                                                               const TResultTreeNode& node) {
        for (const TResultTreeNode& child : node.Children)
            add(new QTreeWidgetItem(item, {child.Text}), child);
    };
    auto* root = new QTreeWidgetItem(Ui.ResultView, {Tree.Root.Text});
    add(root, Tree.Root);
    if (Tree.Expanded)
        Ui.ResultView->expandAll();
}

QString TConfigForm::StatusText() const
{
    return Ui.Status->text();
}

void TConfigForm::SetStatus(const QString& text)
{
    Ui.Status->setText(text.isEmpty() ? QString() : QStringLiteral("   ") + text);
}

void TConfigForm::Finish(TConfigOutcome outcome)
{
    done(outcome);
}

bool RunConfigForm(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening, QWidget* parent)
{
    TConfigForm form(process, database, log, parent, opening);
    return form.exec() == ConfigSavedForReport;
}
