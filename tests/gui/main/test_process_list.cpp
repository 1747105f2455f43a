// The process list window on a real embedded database: columns and their texts, ordering
// by title clicks, search, deletion, continuing a process, the new-process flow after an
// archive read, the report commands and the collapsible search panel.
#include "archive/archive_import.h"
#include "db/channel_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/history_store.h"
#include "gui/main/history_windows.h"
#include "gui/main/main_window.h"
#include "gui/main/process_grid.h"
#include "gui/main/process_list_window.h"
#include "gui/main/search_panel.h"
#include "gui/main/workflow_hooks.h"
#include "gui/reports/deviation_panel.h"
#include "gui/widgets/animate_group_box.h"
#include "gui/wizard/config_form.h"
#include "gui/wizard/process_type_form.h"
#include "model/codes.h"
#include "process/process_actions.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "support/sim_fixture.h"
#include "support/archive_reading.h"
#include "support/gui_env.h"
#include "support/scripted_messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QTableWidget>
#include <QTimer>
#include <QFile>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// What a stored process looks like in the test.
struct TSeed {
    // The default time stamp, 01.06.2015 10:00, is what the date and time cells and the deletion
    // question expect for a process stored without When().
    QDateTime when = QDateTime(QDate(2015, 6, 1), QTime(10, 0));
    // Condition 0 is listed as "Новый", 1 as "Сохранен" and 2 as "Завершен"; a code with no text,
    // such as 5, shows as an empty cell.
    int condition = 0;
    // Source 0 is listed as "АРМ"; source 1 is listed as "Архив поверки" with archive kind 0 and
    // as "Архив серии" with kind 1.
    int archiveSource = 0;
    int archiveKind = 0;
    // Type 1 with kind 1 is listed as "Поверка" and "УВ", so an unchanged seed gives that pair in
    // the grid.
    int processType = 1;
    int processKind = 1;
    QString comment;

    // Each setter returns *this so that a seed can be built in one expression, as in
    // TSeed().Condition(1).Archive(1, 0).Type(2, 4).
    TSeed& When(const QDateTime& v) { when = v; return *this; }
    TSeed& Condition(int v) { condition = v; return *this; }
    TSeed& Archive(int source, int kind) { archiveSource = source; archiveKind = kind; return *this; }
    TSeed& Type(int type, int kind) { processType = type; processKind = kind; return *this; }
    TSeed& Comment(const QString& v) { comment = v; return *this; }
};

// Hooks that stand in for the windows outside the list and record how they were used.
class TRecordingHooks : public TWorkflowHooks
{
public:
    // Counts every archive read. With UseRealArchive the base class's browser runs. Otherwise the
    // Archive callback fills the process, and an unset callback counts as a cancelled read,
    // returning false.
    bool BrowseArchive(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, QWidget* parent) override
    {
        ++ArchiveRuns;
        if (UseRealArchive)
            return TWorkflowHooks::BrowseArchive(process, link, log, parent);
        return Archive ? Archive(process) : false;
    }
    // ConfirmType = false stands for a type selection the operator cancelled, after which no
    // wizard may open.
    bool ChooseProcessType(TCalibrator& process, QWidget* parent) override
    {
        ++TypeRuns;
        return UseRealTypeDialog ? TWorkflowHooks::ChooseProcessType(process, parent) : ConfirmType;
    }
    bool RunSetupWizard(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening,
                        QWidget* parent) override
    {
        // The PartyId of each wizard run is appended in call order, so a test can tell which
        // processes reached the wizard and how many times.
        WizardParties << int(process.PartyId);
        // The parent's visibility is taken while the wizard is open. The continue test expects
        // false here while the main window is visible again afterwards.
        MainWindowVisibleInWizard = parent && parent->isVisible();
        if (UseRealWizard)
            return TWorkflowHooks::RunSetupWizard(process, database, log, opening, parent);
        // The stubbed wizard's result is the "report wanted" answer. With WizardAsksForReport set,
        // a preview of the wizard's process follows.
        return WizardAsksForReport;
    }
    void PreviewReport(TCalibrator& process, TChannelDataStore&, const QString& file, TDatabase&,
                       QWidget*) override
    {
        // Records the file, the party and ArchiveOpened; an archive process loaded for a report
        // shows 1 in the last field.
        Reports << QStringLiteral("preview %1 %2 %3").arg(file).arg(process.PartyId).arg(process.ArchiveOpened);
    }
    void DesignReport(TCalibrator& process, TChannelDataStore&, const QString& file, QWidget*) override
    {
        // With the empty file name that "С&оздать шаблон" passes, the record reads "design  <id>"
        // with two spaces.
        Reports << QStringLiteral("design %1 %2").arg(file).arg(process.PartyId);
    }
    QString ChooseFile(TFileChoice, const QString&, const QString& start, QWidget*) override
    {
        // Each start path offered to a file dialog is kept in order. ChosenFile is then returned,
        // and an empty one stands for a cancelled dialog.
        Starts << start;
        return ChosenFile;
    }
    void ShowDeviationChart(const TCalibrator& process, const TChannelDataStore& results, QWidget* parent) override
    {
        // A real TDeviationWindow is built but never shown, and its panel is read right away, so
        // the counts below come from the deviation window itself.
        ChartParties << process.PartyId;
        // The window itself, as the operator would see it.
        TDeviationWindow window(process, results, parent);
        ChartChannels = window.Panel().ChannelCount();
        ChartLines = window.Panel().CharacteristicText();
        // A chart with no series counts as zero points, so a process without readings gives 0
        // rather than an out-of-range access.
        ChartPoints = int(window.Panel().Chart().Series.empty() ? 0 : window.Panel().Chart().Series[0].Points.size());
    }

    std::function<bool(TCalibrator&)> Archive;
    // These three switches hand the archive browser, the type selection and the wizard back to the
    // base class's real windows.
    bool UseRealArchive = false;
    bool UseRealTypeDialog = false;
    bool UseRealWizard = false;
    bool ConfirmType = true;
    bool WizardAsksForReport = false;
    QString ChosenFile;
    QStringList Starts;
    // Counters and logs filled by the overrides above; no override clears them, so they add up
    // over a whole test.
    int ArchiveRuns = 0;
    int TypeRuns = 0;
    QList<int> WizardParties;
    // Starts as true, so only a wizard run with a hidden or absent parent makes it false.
    bool MainWindowVisibleInWizard = true;
    QStringList Reports;
    QList<int> ChartParties;
    // -1 in the chart fields means ShowDeviationChart has not run yet.
    int ChartChannels = -1;
    int ChartPoints = -1;
    QStringList ChartLines;
};

// Each test gets isolated user settings, a seeded embedded database, scripted answers to message
// boxes, the recording hooks and a main window built on those hooks. Tests seed rows first and
// call Start() afterwards.
class ProcessList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The seeded database must be ready before its path is stored as the program's database.
        ASSERT_TRUE(Seed.Ready());
        Path = Seed.Path();
        // Device 1 matches Store()'s default device type, so processes stored without a device
        // argument are the ones listed.
        User.Store(SettingNames::DefaultDevice, 1);
        User.Store(SettingNames::DBPath, Path);
    }

    // Writes one process through the seeding connection and returns the PartyId the store
    // assigned. Numbers follow insertion order, so the first stored process is shown as number 1.
    int Store(const TSeed& seed, int deviceType = 1)
    {
        TCalibrator process;
        process.DeviceType = uint8_t(deviceType);
        process.PartyDateTime = ToDayCount(seed.when);
        process.Condition = uint8_t(seed.condition);
        process.ArchiveSource = uint8_t(seed.archiveSource);
        process.General.ArchiveKind = uint8_t(seed.archiveKind);
        process.General.ProcessType = uint8_t(seed.processType);
        process.General.ProcessKind = uint8_t(seed.processKind);
        process.Commentary = seed.comment;
        // EXPECT rather than ASSERT because the helper returns a value; a failed insert is
        // reported and the test goes on.
        EXPECT_TRUE(TProcessStore(Seeder).InsertPartyWithSettings(process));
        return process.PartyId;
    }

    // The main window after its start-up checks.
    TMainForm& Start()
    {
        // FormShow() runs the start-up checks. The messages they raise are cleared, so a test's
        // message log holds only what its own steps produced.
        Form->FormShow();
        Messages.Clear();
        Form->resize(1200, 700);
        Form->show();
        // Header clicks and modal dialogs need a window that is on screen, so Start() waits for it
        // to be exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        return *Form;
    }
    TProcessListWindow& List() { return Form->ProcessList(); }
    TProcessGrid* Grid() { return List().Grid(); }
    TProcessListModel* Model() { return List().ListModel(); }

    // The shown text of a grid cell.
    QString Cell(int row, TProcessColumn column)
    {
        // Grid columns are addressed by TProcessColumn, and SourceColumn() gives the model column,
        // so a test does not depend on column positions.
        return Model()->index(row, Model()->SourceColumn(column)).data().toString();
    }
    QList<int> ListedNumbers()
    {
        // The Number column read from the top row down gives the listing order, for example {4, 3,
        // 2, 1} for newest first.
        QList<int> numbers;
        for (int row = 0; row < Model()->rowCount(); ++row)
            numbers << Cell(row, TProcessColumn::Number).toInt();
        return numbers;
    }
    QString Title(TProcessColumn column) { return Model()->Title(column); }
    void ClickTitle(TProcessColumn column)
    {
        QHeaderView* header = Grid()->horizontalHeader();
        const int section = Model()->SourceColumn(column);
        // The click lands in the middle of the section in viewport coordinates.
        // sectionViewportPosition() takes horizontal scrolling into account, so the click reaches
        // the intended title even when the grid is scrolled.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    TIsolatedUser User;
    // Members are built in declaration order: Seeder needs Seed, and Form needs Hooks, whose
    // address it receives. They are destroyed in reverse order, so the window goes before the
    // hooks and the database it uses.
    TTestDatabase Seed;
    TDatabase& Seeder = Seed.Db();
    QString Path;
    TScriptedMessages Messages;
    TRecordingHooks Hooks;
    // The window is created with the fixture, before SetUp() stores the settings, but it is shown
    // only by Start().
    std::unique_ptr<TMainForm> Form = std::make_unique<TMainForm>(&Hooks);   // shown by Start()
    // The window's own connection, which is what the list reads. Seeder is the separate seeding
    // connection, used to write and to check rows behind the window's back.
    TDatabase& Database = Form->Session().Database;
};

// Rows of `table` that meet `condition` on the bound value :Id.
int TestRowCount(TDatabase& db, const QString& table, const QString& condition, qint64 id)
{
    // Counts the rows of a table by a condition bound to :Id, for example the live rows with
    // Chan_ID equal to a generation channel's id.
    const auto count = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition),
                                      {{QStringLiteral("Id"), id}});
    // -1 when the query gives no value, which keeps a failed query apart from a real count of
    // zero.
    return count ? count->toInt() : -1;
}

} // namespace

TEST_F(ProcessList, ColumnsShowTheirTitlesWidthsAndCodedTexts)
{
    // Five processes, the last for device 3. Only the four of device 1 are listed, newest first,
    // as numbers 4, 3, 2, 1.
    Store(TSeed().Condition(0).Type(1, 1).Comment(QStringLiteral("первый")));
    Store(TSeed().Condition(1).Archive(1, 0).Type(2, 4));
    Store(TSeed().Condition(2).Archive(1, 1).Type(3, 5));
    Store(TSeed().Condition(5).Type(7, 0));
    Store(TSeed().Condition(1).Type(1, 2), 3);   // another device type
    Start();

    // Titles and widths are gathered in the order the operator sees them, skipping hidden
    // sections, so the lists below index visible columns.
    QHeaderView* header = Grid()->horizontalHeader();
    QStringList titles;
    QList<int> widths;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section)) {
            titles << Model()->headerData(section, Qt::Horizontal).toString();
            widths << header->sectionSize(section);
        }
    }
    // " <" after the number title marks the current order, numbers descending. Only the ordering
    // column carries a marker.
    EXPECT_EQ(titles, QStringList({"№ процесса <", "Дата", "Время", "Состояние", "Тип ", "Процесс", "Вид процесса",
                                   "Комментарий"}));
    // The designed widths at least, wider where the texts need it.
    const QList<int> designed = {0, 60, 50, 70, 84, 0, 0, 250};
    for (int c = 0; c < designed.size(); ++c)
        EXPECT_GE(widths[c], designed[c]) << c;
    const QFontMetrics metrics(Grid()->font());
    EXPECT_GT(widths[1], metrics.horizontalAdvance(QStringLiteral("00.00.0000")));
    EXPECT_GT(widths[4], metrics.horizontalAdvance(QStringLiteral("Архив поверки")));
    EXPECT_FALSE(header->sectionsMovable());

    // Newest first: rows of the device type only.
    ASSERT_EQ(ListedNumbers(), QList<int>({4, 3, 2, 1}));
    // Row 0 is the process with condition 5, type 7 and kind 0: codes with no text give empty
    // cells, while its origin, source 0, still reads "АРМ".
    struct Row {
        const char *condition, *origin, *type, *kind;
    } expected[] = {
        {"", "АРМ", "", ""},
        {"Завершен", "Архив серии", "Мультиметр", "Многофункц."},
        {"Сохранен", "Архив поверки", "Серия", "ТС(6651-09)"},
        {"Новый", "АРМ", "Поверка", "УВ"},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(row, TProcessColumn::Condition), QString::fromUtf8(expected[row].condition));
        EXPECT_EQ(Cell(row, TProcessColumn::Origin), QString::fromUtf8(expected[row].origin));
        EXPECT_EQ(Cell(row, TProcessColumn::ProcessType), QString::fromUtf8(expected[row].type));
        EXPECT_EQ(Cell(row, TProcessColumn::ProcessKind), QString::fromUtf8(expected[row].kind));
        const QModelIndex coded = Model()->index(row, Model()->SourceColumn(TProcessColumn::Condition));
        // Coded columns are centred horizontally and top-aligned, while plain text columns are
        // left-aligned; both share the top line.
        EXPECT_EQ(coded.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignHCenter | Qt::AlignTop);
        // The other cells of the row stand on the same line.
        const QModelIndex plain = Model()->index(row, Model()->SourceColumn(TProcessColumn::Commentary));
        EXPECT_EQ(plain.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignTop);
    }
    // Row 3 is the first process stored, with TSeed's defaults and the comment "первый".
    EXPECT_EQ(Cell(3, TProcessColumn::Date), QStringLiteral("01.06.2015"));
    EXPECT_EQ(Cell(3, TProcessColumn::Time), QStringLiteral("10:00:00"));
    EXPECT_EQ(Cell(3, TProcessColumn::Commentary), QStringLiteral("первый"));
}

TEST_F(ProcessList, ARowWithoutANumberShowsItsCodesAsStored)
{
    // Condition 1 and kind 3 would normally show as texts. With the number cleared to 0 they show
    // as the raw digits "1" and "3".
    const int id = Store(TSeed().Condition(1).Type(2, 3));
    TCalibrator process;
    process.PartyNumber = 0;
    // Only the number column is written, taken from a blank process whose PartyNumber is 0, for
    // the row with this id.
    ASSERT_TRUE(TProcessStore(Seeder).UpdatePartyColumn(process, PartyColumnNumber, id));
    Start();
    ASSERT_EQ(Model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TProcessColumn::Condition), QStringLiteral("1"));
    EXPECT_EQ(Cell(0, TProcessColumn::ProcessKind), QStringLiteral("3"));
}

TEST_F(ProcessList, TitleClicksOrderTheListAndMarkTheOrder)
{
    // Numbers follow the identifiers; dates run the other way round.
    Store(TSeed().When(QDateTime(QDate(2016, 1, 1), QTime(9, 0))));
    // Ids 1, 2 and 3 run 2016, 2014 and 2015, so date order puts 2 before 3 before 1, while number
    // order is 1, 2, 3.
    Store(TSeed().When(QDateTime(QDate(2014, 1, 1), QTime(9, 0))));
    Store(TSeed().When(QDateTime(QDate(2015, 1, 1), QTime(9, 0))));
    Start();
    EXPECT_EQ(Title(TProcessColumn::Number), QStringLiteral("№ процесса <"));
    EXPECT_EQ(ListedNumbers(), QList<int>({3, 2, 1}));
    // The Filter().Order codes seen here: 1 is numbers descending ("<"), 0 numbers ascending
    // (">"), 3 dates descending, 2 dates ascending. A first click on another ordering title starts
    // descending, and the next click on the same title reverses it.
    struct Step {
        TProcessColumn clicked;
        int order;
        const char *numberTitle, *dateTitle;
        QList<int> numbers;
    } steps[] = {
        {TProcessColumn::Number, 0, "№ процесса >", "Дата", {1, 2, 3}},
        {TProcessColumn::Date, 3, "№ процесса", "Дата <", {1, 3, 2}},
        {TProcessColumn::Date, 2, "№ процесса", "Дата >", {2, 3, 1}},
        {TProcessColumn::Time, 2, "№ процесса", "Дата >", {2, 3, 1}},   // other titles do nothing
        {TProcessColumn::Number, 1, "№ процесса <", "Дата", {3, 2, 1}},
        {TProcessColumn::Number, 0, "№ процесса >", "Дата", {1, 2, 3}},
        {TProcessColumn::Date, 3, "№ процесса", "Дата <", {1, 3, 2}},
        {TProcessColumn::Number, 1, "№ процесса <", "Дата", {3, 2, 1}},
    };
    for (const Step& step : steps) {
        // The step's index in the table, so a failing step can be found.
        SCOPED_TRACE(int(&step - steps));
        ClickTitle(step.clicked);
        EXPECT_EQ(Form->Filter().Order, step.order);
        EXPECT_EQ(Title(TProcessColumn::Number), QString::fromUtf8(step.numberTitle));
        EXPECT_EQ(Title(TProcessColumn::Date), QString::fromUtf8(step.dateTitle));
        EXPECT_EQ(ListedNumbers(), step.numbers);
    }
}

TEST_F(ProcessList, SearchCombinesNumberDatesTypeAndKind)
{
    // Four processes: 01.03.2013 type 1 kind 2, 10.05.2014 type 2 kind 2, 20.07.2015 type 1 kind
    // 4, and now, type 2 kind 1.
    Store(TSeed().When(QDateTime(QDate(2013, 3, 1), QTime(8, 0))).Type(1, 2));
    Store(TSeed().When(QDateTime(QDate(2014, 5, 10), QTime(8, 0))).Type(2, 2));
    Store(TSeed().When(QDateTime(QDate(2015, 7, 20), QTime(8, 0))).Type(1, 4));
    Store(TSeed().When(QDateTime::currentDateTime()).Type(2, 1));
    Start();
    TSearchPanel* search = List().Search();
    const QDate today = QDate::currentDate();
    // The dates start with the range of the listed processes: a first date search finds them.
    EXPECT_EQ(search->BeginEdit()->date(), QDate(2013, 3, 1));
    EXPECT_EQ(search->EndEdit()->date(), today);
    // The calendars speak Russian whatever the desktop's language.
    EXPECT_EQ(search->BeginEdit()->locale().language(), QLocale::Russian);
    EXPECT_EQ(search->EndEdit()->locale().language(), QLocale::Russian);
    // Each case sets every field of the panel, so nothing carries over from the case before it.
    // Index 0 of the type and kind lists matches any value.
    struct Case {
        const char* what;
        QString number;
        bool byDate;
        QDate begin, end;
        bool byType;
        int type, kind;
        QList<int> numbers;
    } cases[] = {
        {"everything", "", false, {}, {}, false, 0, 0, {4, 3, 2, 1}},
        {"one number", "2", false, {}, {}, false, 0, 0, {2}},
        {"a number no process has", "9", false, {}, {}, false, 0, 0, {}},
        {"dates in order", "", true, QDate(2014, 1, 1), QDate(2015, 12, 31), false, 0, 0, {3, 2}},
        {"the last day counts whole", "", true, QDate(2013, 3, 1), QDate(2014, 5, 10), false, 0, 0, {2, 1}},
        {"from today finds today's", "", true, today, today, false, 0, 0, {4}},
        {"dates the wrong way round", "", true, QDate(2015, 12, 31), QDate(2014, 1, 1), false, 0, 0, {4, 3, 2, 1}},
        {"type only", "", false, {}, {}, true, 1, 0, {3, 1}},
        {"kind only", "", false, {}, {}, true, 0, 2, {2, 1}},
        {"type and kind", "", false, {}, {}, true, 1, 2, {1}},
        {"type list ignored when off", "", false, {}, {}, false, 1, 2, {4, 3, 2, 1}},
        {"number, dates and type", "3", true, QDate(2015, 1, 1), today, true, 1, 4, {3}},
        {"number against its type", "3", false, {}, {}, true, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        search->NumberEdit()->setText(c.number);
        search->ByDateBox()->setChecked(c.byDate);
        if (c.byDate) {
            search->BeginEdit()->setDate(c.begin);
            search->EndEdit()->setDate(c.end);
        }
        search->ByProcessBox()->setChecked(c.byType);
        // The lists are set even when the type search is off, to show that unchecked lists do not
        // filter, as the "type list ignored when off" case expects.
        search->TypeBox()->setCurrentIndex(c.type);
        search->KindBox()->setCurrentIndex(c.kind);
        QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
        EXPECT_EQ(ListedNumbers(), c.numbers);
    }
    // No case, the empty, wrong-way-round and unmatched searches included, raises a message.
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(ProcessList, NumberEditTakesDigitsOnlyAndAnOverlongNumberIsReported)
{
    Store(TSeed());
    Store(TSeed());
    Start();
    TSearchPanel* search = List().Search();
    search->NumberEdit()->clear();
    // Letters and '-' are refused as they are typed, so "a2b-" leaves just "2".
    QTest::keyClicks(search->NumberEdit(), QStringLiteral("a2b-"));
    EXPECT_EQ(search->NumberEdit()->text(), QStringLiteral("2"));
    QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
    EXPECT_EQ(ListedNumbers(), QList<int>({2}));

    // Eleven digits are more than the number filter can hold, so the search is refused with a
    // message rather than run.
    search->NumberEdit()->setText(QStringLiteral("99999999999"));   // more than a number can hold
    QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(Messages.Texts(), QStringList{QStringLiteral("Номер поверки введен неправильно")});
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Question);
    // A refused search leaves the filter and the listing from the previous search, number 2, in
    // place.
    EXPECT_EQ(Form->Filter().PartyNumber, 2);   // kept as it was
    EXPECT_EQ(ListedNumbers(), QList<int>({2}));
}

TEST_F(ProcessList, DeletingPositionsOnTheNearestSmallerLiveProcess)
{
    QList<int> ids;
    // Eight processes: ids[k] carries number k + 1. ids[5] is deleted through the seeding
    // connection before the window opens, so seven rows are listed.
    for (int i = 0; i < 8; ++i)
        ids << Store(TSeed());
    ASSERT_TRUE(TProcessStore(Seeder).DeleteProcess(ids[5]));   // "6" went earlier
    Start();
    List().PartyList().Locate(ids[6]);
    ASSERT_EQ(List().CurrentPartyId(), ids[6]);

    // The question names the process under the cursor; "Нет" is its default answer.
    const QString question = QStringLiteral("Подтвердите удаление\nПроцесс № %1 от 01.06.2015 (Поверка, Универсальный вход)")
                                 .arg(List().PartyList().CurrentValue(QStringLiteral("PARTY_NUMBER")).toInt());
    Messages.Answer(TMessageAnswer::No);
    QTest::mouseClick(List().DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(Model()->rowCount(), 7);   // "Нет" keeps it
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Caption, QStringLiteral("Удаление..."));
    EXPECT_EQ(Messages.Log[0].Text, question);
    EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNoDefaultNo);

    // What the diagnostic log collected so far outlives the deletion.
    Form->Session().Link.Diagnostics = true;
    // A diagnostic line added before the deletion must still be in the session log afterwards.
    Form->Session().Log.Append(QStringLiteral("собрано до удаления"));
    Messages.Clear();
    Messages.Answer(TMessageAnswer::Yes);
    // The deleted row leaves the list as a change notice says, without the list read again.
    QSignalSpy resets(List().PartyList().Model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(List().PartyList().Model(), &QAbstractItemModel::rowsRemoved);
    QTest::mouseClick(List().DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(Messages.Texts(), QStringList{question});
    EXPECT_EQ(Model()->rowCount(), 6);
    EXPECT_TRUE(Form->Session().Log.Lines().contains(QStringLiteral("собрано до удаления")));
    EXPECT_FALSE(TProcessStore(Database).PartyExists(ids[6]));
    // The next smaller id, ids[5], is gone, so the cursor moves to ids[4].
    EXPECT_EQ(List().CurrentPartyId(), ids[4]);
    // The grid's current row follows the party list's current row after the removal.
    EXPECT_EQ(Grid()->currentIndex().row(), List().PartyList().CurrentRow());

    // Deleting the oldest leaves the first row current.
    List().PartyList().Locate(ids[0]);
    Messages.Answer(TMessageAnswer::Yes);
    List().DeleteProcess();
    EXPECT_EQ(List().PartyList().CurrentRow(), 0);
}

TEST_F(ProcessList, DeletingAnArchiveProcessRemovesItsReferenceThermometerCopy)
{
    TEtalon reference;
    reference.Thermistor.Name = QStringLiteral("ЭТС-1");
    // The thermometer gets an EtrId from the insert, and the process is then pointed at it.
    ASSERT_TRUE(TReferenceStore(Seeder).InsertEtr(reference));
    const int id = Store(TSeed().Archive(1, 0).Type(1, 4));
    TCalibrator stored;
    stored.PartyId = id;
    stored.General.ProcessType = Codes::Verification;   // a 2009-standard record keeps its own copy
    stored.General.ProcessKind = Codes::Rtd2009;
    stored.General.EtrId = reference.EtrId;
    ASSERT_TRUE(TProcessStore(Seeder).UpdateGeneralSettings(stored));
    Start();
    TBrowseQuery etrs;
    TReferenceStore(Database).ListEtrs(etrs);
    // The process's thermometer is the only one listed before the deletion.
    ASSERT_EQ(etrs.RowCount(), 1);

    Messages.Answer(TMessageAnswer::Yes);
    List().DeleteProcess();
    ASSERT_EQ(Messages.Texts().size(), 1);
    EXPECT_TRUE(Messages.Texts()[0].startsWith(QStringLiteral("Подтвердите удаление\nПроцесс № ")));
    EXPECT_EQ(Model()->rowCount(), 0);
    TReferenceStore(Database).ListEtrs(etrs);
    // After the deletion no thermometer is listed, so the one the process pointed to went with it.
    EXPECT_EQ(etrs.RowCount(), 0);

    Messages.Clear();
    List().DeleteProcess();   // an empty list asks nothing
    EXPECT_TRUE(Messages.Log.empty());
}

TEST_F(ProcessList, ContinueLoadsTheChosenProcessOrSaysWhyNot)
{
    Start();
    // Nothing listed: the actions on a chosen process are disabled and say why.
    for (QPushButton* action : {List().ContinueButton(), List().DeleteButton(), List().ChartButton()}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        EXPECT_EQ(action->toolTip(), ShellTexts::NoProcessChosen());
    }
    // Reading an archive needs no chosen process, so its button stays enabled.
    EXPECT_TRUE(List().ReadArchiveButton()->isEnabled());
    List().ContinueProcess();   // reached anyway (a key or menu): says why not
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text, ShellTexts::NoProcessLoaded());
    EXPECT_EQ(Hooks.TypeRuns, 0);
    EXPECT_TRUE(Hooks.WizardParties.isEmpty());

    const int archived = Store(TSeed().Archive(1, 0).Type(1, 2));
    const int other = Store(TSeed().Type(1, 1).Comment(QStringLiteral("второй")));
    // Refresh(id) reloads the list and makes that process current, which ContinueProcess() then
    // acts on.
    List().Refresh(archived);
    EXPECT_TRUE(List().ChartButton()->isEnabled());
    EXPECT_EQ(List().ContinueButton()->toolTip(), QStringLiteral("Продолжить выбранный процесс"));
    Messages.Clear();
    Hooks.ConfirmType = false;   // the type selection cancelled: no wizard
    List().ContinueProcess();
    // The cancelled type selection still leaves the chosen process loaded, marked as opened from
    // an archive.
    EXPECT_EQ(Form->Calibrator().PartyId, archived);
    EXPECT_EQ(Form->Calibrator().ArchiveOpened, 1);
    EXPECT_TRUE(Hooks.WizardParties.isEmpty());

    Hooks.ConfirmType = true;
    List().Refresh(other);
    QTest::mouseClick(List().ContinueButton(), Qt::LeftButton);
    EXPECT_TRUE(Messages.Log.empty());
    // Only the second process reached the wizard; the earlier cancelled continue added nothing.
    EXPECT_EQ(Hooks.WizardParties, QList<int>{other});
    EXPECT_EQ(Form->Calibrator().Commentary, QStringLiteral("второй"));
    // The main window is hidden while the wizard runs and shown again when it ends.
    EXPECT_FALSE(Hooks.MainWindowVisibleInWizard);
    EXPECT_TRUE(Form->isVisible());

    // Without a device type, continuing is refused with a message naming the menu command that
    // sets one.
    Form->Calibrator().DeviceType = 0;
    List().ContinueProcess();
    EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Прибор не выбран!\nМеню->Сменить прибор")});
}

namespace {
// What the archive conversion leaves for a verification record of a 2009-standard thermometer.
bool ConvertVerificationRecord(TCalibrator& process)
{
    // The record is built from scratch: two thermometer channels at stage 6, serials 1001 and
    // 1002, each with one sample of 100.5, and one point with target 100.0.
    process.Channels.clear();
    process.Points.clear();
    for (int n = 1; n <= 2; ++n) {
        TMeasureChannel channel;
        channel.Keep = 1;
        channel.Stage = 6;
        channel.ChannelNumber = uint8_t(n);
        channel.Serial = QString::number(1000 + n);
        channel.SignalCode = Codes::Sig1Rtd;
        channel.RtdType = 5;
        channel.Measures.resize(1);
        channel.Measures[0].Samples.resize(1);
        channel.Measures[0].Samples[0].Value = 100.5f;
        process.Channels.push_back(channel);
    }
    TTemperPointSettings point;
    point.Stage = 6;
    point.PointNumber = 1;
    point.TargetValue = 100.0f;
    process.Points.push_back(point);
    // The record's date, 03.02.2024 11:12:13, is what the re-read question and the widened date
    // search expect.
    process.PartyDateTime = ToDayCount(QDateTime(QDate(2024, 2, 3), QTime(11, 12, 13)));
    process.GenChannel.Signal = Codes::Sig1Rtd;
    process.GenChannel.Serial = QStringLiteral("Канал генерации прибор");
    process.General.ArchiveKind = 0;
    // Source 1 with archive kind 0 is listed as "Архив поверки".
    process.ArchiveSource = 1;
    // true means a record was read; a false return would stand for a cancelled read.
    return true;
}
} // namespace

TEST_F(ProcessList, AnArchiveRecordBecomesAStoredProcessAndOpensTheWizard)
{
    // Two directory thermometers, stored in this order; the newest carries a coefficient that the
    // stored process must copy.
    TEtalon older, newest;
    older.Thermistor.Name = QStringLiteral("ЭТС-старый");
    newest.Thermistor.Name = QStringLiteral("ЭТС-новый");
    newest.Thermistor.Coeffs[CoeffRttw] = 25.5;
    ASSERT_TRUE(TReferenceStore(Seeder).InsertEtr(older));
    ASSERT_TRUE(TReferenceStore(Seeder).InsertEtr(newest));
    Start();

    Hooks.Archive = ConvertVerificationRecord;
    Hooks.UseRealTypeDialog = true;
    int typeShown = -1, kindShown = -1;
    // The real type selection runs. The ids it proposes are noted, a comment is typed and the form
    // is accepted.
    WhenModal<TProcessTypeForm>([&](TProcessTypeForm* form) {
        typeShown = form->TypeChoice()->checkedId();
        kindShown = form->KindChoice()->checkedId();
        form->CommentEdit()->setText(QStringLiteral("из архива"));
        form->accept();
    });
    QTest::mouseClick(List().ReadArchiveButton(), Qt::LeftButton);
    // The proposal follows the record: verification of a 2009-standard thermometer.
    EXPECT_EQ(typeShown, Codes::Verification);
    EXPECT_EQ(kindShown, Codes::Rtd2009);
    EXPECT_TRUE(Messages.Log.empty()) << Messages.Texts().join(QLatin1Char('|')).toStdString();

    TCalibrator& process = Form->Calibrator();
    // A non-zero PartyId means the record was stored as a process before the wizard opened.
    ASSERT_NE(process.PartyId, 0);
    EXPECT_EQ(Hooks.WizardParties, QList<int>{process.PartyId});
    EXPECT_EQ(List().CurrentPartyId(), process.PartyId);
    EXPECT_EQ(Cell(0, TProcessColumn::Origin), QStringLiteral("Архив поверки"));
    EXPECT_EQ(Cell(0, TProcessColumn::Condition), QStringLiteral("Новый"));
    EXPECT_EQ(Cell(0, TProcessColumn::Commentary), QStringLiteral("из архива"));

    // Read back as a whole: generation channel, the copy of the newest thermometer, channels.
    TCalibrator stored;
    ASSERT_TRUE(TProcessStore(Seeder).LoadWholeProcess(stored, process.PartyId));
    EXPECT_EQ(stored.General.ProcessType, Codes::Verification);
    EXPECT_EQ(stored.General.ProcessKind, Codes::Rtd2009);
    EXPECT_NE(stored.GenChannel.GenChanId, 0);
    EXPECT_EQ(stored.GenChannel.Serial, QStringLiteral("Канал генерации прибор"));
    // The process's thermometer is a new row inserted after the newest directory entry, not that
    // entry itself.
    EXPECT_GT(stored.General.EtrId, newest.EtrId);
    ASSERT_EQ(stored.Etalons.size(), 1u);
    EXPECT_EQ(stored.Etalons[0].Thermistor.Name, QStringLiteral("ЭТС-новый"));
    EXPECT_DOUBLE_EQ(stored.Etalons[0].Thermistor.Coeffs[CoeffRttw], 25.5);
    // Both channels of the record are stored at stage 6.
    EXPECT_EQ(TChannelStore(Seeder).ChannelIds(process.PartyId, 6).size(), 2u);
    // The points the readings belong to, before the wizard has saved anything.
    ASSERT_FALSE(process.Points.empty());
    ASSERT_EQ(stored.Points.size(), process.Points.size());
    for (size_t k = 0; k < stored.Points.size(); ++k) {
        // Stored points are numbered from 1 in order and keep the record's target values.
        EXPECT_EQ(stored.Points[k].PointNumber, int16_t(k + 1));
        EXPECT_FLOAT_EQ(stored.Points[k].TargetValue, process.Points[k].TargetValue);
    }
}

TEST_F(ProcessList, AnArchiveRecordIsStoredWholeWhileNoReferenceThermometerIsKnown)
{
    Start();
    Hooks.Archive = ConvertVerificationRecord;
    // No directory thermometer exists here, yet the record is still stored and the wizard still
    // opens.
    List().ImportArchive();
    EXPECT_TRUE(Messages.Log.empty()) << Messages.Texts().join(QLatin1Char('|')).toStdString();
    const int id = Form->Calibrator().PartyId;
    ASSERT_NE(id, 0);
    EXPECT_EQ(Hooks.WizardParties, QList<int>{id});

    // The process has a blank thermometer of its own for the wizard, and all its channels.
    TCalibrator stored;
    ASSERT_TRUE(TProcessStore(Seeder).LoadWholeProcess(stored, id));
    EXPECT_NE(stored.General.EtrId, 0);
    ASSERT_EQ(stored.Etalons.size(), 1u);
    // The copy made for the process has an empty name, since there was no directory thermometer to
    // copy.
    EXPECT_TRUE(stored.Etalons[0].Thermistor.Name.isEmpty());
    EXPECT_EQ(TChannelStore(Seeder).ChannelIds(id, 6).size(), 2u);
}

// The calibrator's clock decides a record's date: a record older or newer than the dates
// shown widens them, and a date search that was on still lists it.
TEST_F(ProcessList, ARecordJustReadIsNeverHiddenByTheDateSearch)
{
    // Process 1 is the only one dated 01.03.2013, and the date search below is narrowed to that
    // day.
    Store(TSeed().When(QDateTime(QDate(2013, 3, 1), QTime(8, 0))));
    Start();
    TSearchPanel* search = List().Search();
    search->ByDateBox()->setChecked(true);
    search->BeginEdit()->setDate(QDate(2013, 3, 1));
    search->EndEdit()->setDate(QDate(2013, 3, 1));
    QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
    ASSERT_EQ(ListedNumbers(), QList<int>{1});

    Hooks.Archive = ConvertVerificationRecord;   // dated 03.02.2024
    List().ImportArchive();
    // The begin date stays, and the end date moves out to the record's date, 03.02.2024, so both
    // processes are listed.
    EXPECT_EQ(search->BeginEdit()->date(), QDate(2013, 3, 1));
    EXPECT_EQ(search->EndEdit()->date(), QDate(2024, 2, 3));
    EXPECT_EQ(ListedNumbers(), QList<int>({2, 1}));
    // The new process is current in the list.
    EXPECT_EQ(List().CurrentPartyId(), Form->Calibrator().PartyId);
    // Searching again with the widened dates keeps it.
    QTest::mouseClick(search->SearchButton(), Qt::LeftButton);
    EXPECT_EQ(ListedNumbers(), QList<int>({2, 1}));
}

// The wizard that follows the archive read discards the record when it is left without
// saving; a record saved but not completed and opened again with "Продолжить процесс" is
// left with "Выход" → "Нет" as it was stored: settings, generation channel, thermometer copy.
TEST_F(ProcessList, LeavingAContinuedProcessWithoutSavingKeepsIt)
{
    TEtalon directory;
    directory.Thermistor.Name = QStringLiteral("ЭТС-1");
    ASSERT_TRUE(TReferenceStore(Seeder).InsertEtr(directory));
    Start();
    Hooks.Archive = ConvertVerificationRecord;
    Hooks.UseRealWizard = true;

    // Read, then saved with "Выход" → "Да": no operator yet, so not completed.
    WhenModal<TConfigForm>([](TConfigForm* wizard) {
        wizard->WizardRules().ProcessObject().General.Humidity = 45.0f;
        wizard->ExitClicked();
    });
    Messages.Answer(TMessageAnswer::Yes);
    List().ImportArchive();
    const TRowId id = Form->Calibrator().PartyId;
    ASSERT_NE(id, 0);
    TCalibrator saved;
    ASSERT_TRUE(TProcessStore(Seeder).LoadWholeProcess(saved, id));
    // With no operator set, the save leaves condition 1, which the list shows as "Сохранен".
    ASSERT_EQ(saved.Condition, 1);   // saved, not completed
    List().Refresh(id);
    EXPECT_EQ(Cell(0, TProcessColumn::Condition), QStringLiteral("Сохранен"));
    ASSERT_FLOAT_EQ(saved.General.Humidity, 45.0f);
    const int genChannel = saved.GenChannel.GenChanId;
    const int thermometer = saved.General.EtrId;
    ASSERT_NE(genChannel, 0);
    // The process points to its own thermometer row, different from the directory entry.
    ASSERT_NE(thermometer, directory.EtrId);   // a copy of its own
    // Counts rows with the given key that are not marked deleted.
    auto live = [&](const QString& table, const QString& key, int value) {
        return TestRowCount(Seeder, table, key + QStringLiteral("=:Id AND Deleted=0"), value);
    };

    // Continued and left without saving: still listed, nothing of it marked deleted.
    Messages.Clear();
    List().Refresh(id);
    // "Выход" then "Нет": the continued process must be left exactly as stored.
    WhenModal<TConfigForm>([](TConfigForm* wizard) { wizard->ExitClicked(); });
    Messages.Answer(TMessageAnswer::No);
    List().ContinueProcess();
    ASSERT_FALSE(Messages.Log.empty());
    // The first message is the wizard's save-and-exit question.
    EXPECT_EQ(Messages.Log.front().Text, StringText(StringId::kAskSaveAndExit));
    EXPECT_TRUE(TProcessStore(Seeder).PartyExists(id));
    EXPECT_TRUE(ListedNumbers().contains(saved.PartyNumber));
    TCalibrator kept;
    ASSERT_TRUE(TProcessStore(Seeder).LoadWholeProcess(kept, id));
    EXPECT_FLOAT_EQ(kept.General.Humidity, 45.0f);
    EXPECT_EQ(kept.GenChannel.GenChanId, genChannel);
    EXPECT_EQ(kept.General.EtrId, thermometer);
    EXPECT_EQ(kept.Channels.size(), 2u);
    // The process keeps its 13 general settings rows, none of them marked deleted.
    EXPECT_EQ(TestRowCount(Seeder, QStringLiteral("General_Sett_Table"), QStringLiteral("PartyID=:Id AND Deleted=0"), id), 13);
    EXPECT_EQ(live(QStringLiteral("Gen_Chan_Table"), QStringLiteral("Chan_ID"), genChannel), 1);
    EXPECT_EQ(live(QStringLiteral("ETR_Type_Table"), QStringLiteral("ETR_Type_ID"), thermometer), 1);

    // A record just read and left without saving is not kept (the same record, read again).
    WhenModal<TConfigForm>([](TConfigForm* wizard) { wizard->ExitClicked(); });
    // "Да" answers the re-read question for the same record, and "Нет" answers the wizard's save
    // question that follows.
    Messages.Answer(TMessageAnswer::Yes);
    Messages.Answer(TMessageAnswer::No);
    List().ImportArchive();
    const TRowId discarded = Form->Calibrator().PartyId;
    // The record read again became a new process, distinct from the saved one. That new process no
    // longer exists after the wizard was left.
    ASSERT_NE(discarded, id);
    EXPECT_FALSE(TProcessStore(Seeder).PartyExists(discarded));
    EXPECT_TRUE(TProcessStore(Seeder).PartyExists(id));
}

// The same record read again: the operator is asked, naming the process it became, with
// "Нет" as default; "Нет" stores nothing, "Да" stores it again.
TEST_F(ProcessList, ARecordReadBeforeIsStoredAgainOnlyWhenTheOperatorSaysSo)
{
    Start();
    Hooks.Archive = ConvertVerificationRecord;
    // The first read raises no question; the record is new to the database.
    List().ImportArchive();
    ASSERT_TRUE(Messages.Log.empty()) << Messages.Texts().join(QLatin1Char('|')).toStdString();
    const int number = Form->Calibrator().PartyNumber;
    ASSERT_NE(Form->Calibrator().PartyId, 0);

    struct TCase {
        TMessageAnswer Answer;
        int Rows;
        int Wizards;
    };
    // Wizard runs add up over the loop: "Нет" leaves the one from the first read, and "Да" adds a
    // second row and a second run.
    for (const TCase& c : {TCase{TMessageAnswer::No, 1, 1}, TCase{TMessageAnswer::Yes, 2, 2}}) {
        Messages.Clear();
        Messages.Answer(c.Answer);
        List().ImportArchive();
        ASSERT_EQ(Messages.Log.size(), 1u);
        // The question names the first channel's serial 1001, the record's date and time, and the
        // number of the process it became.
        EXPECT_EQ(Messages.Log.front().Text, QStringLiteral("Запись архива (датчик 1001, 03.02.2024 11:12:13) уже считана "
                                                            "(процесс № %1).\nСчитать еще раз?")
                                                 .arg(number));
        EXPECT_EQ(Messages.Log.front().Buttons, TMessageButtons::YesNoDefaultNo);
        EXPECT_EQ(Model()->rowCount(), c.Rows);
        EXPECT_EQ(Hooks.WizardParties.size(), c.Wizards);
    }
}

TEST_F(ProcessList, ASeriesIsStoredWithoutChannelsAndACancelledReadChangesNothing)
{
    Start();
    // A cancelled read stores nothing and never reaches the type selection.
    Hooks.Archive = [](TCalibrator&) { return false; };
    List().ImportArchive();
    EXPECT_EQ(Model()->rowCount(), 0);
    EXPECT_EQ(Hooks.TypeRuns, 0);

    // Three thermocouple channels with archive kind 1 make a series record.
    Hooks.Archive = [](TCalibrator& process) {
        process.Channels.assign(3, TMeasureChannel());
        for (TMeasureChannel& channel : process.Channels) {
            channel.Stage = 6;
            channel.SignalCode = Codes::Sig1Tc;
        }
        process.General.ArchiveKind = 1;
        process.ArchiveSource = 1;
        return true;
    };
    List().ImportArchive();
    ASSERT_EQ(Model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, TProcessColumn::Origin), QStringLiteral("Архив серии"));
    EXPECT_EQ(Cell(0, TProcessColumn::ProcessType), QStringLiteral("Серия"));
    // The kind is taken from the first channel's thermocouple signal and shown as "ТП".
    EXPECT_EQ(Cell(0, TProcessColumn::ProcessKind), QStringLiteral("ТП"));
    const int id = Form->Calibrator().PartyId;
    EXPECT_TRUE(TChannelStore(Seeder).ChannelIds(id, 6).empty());   // the wizard stores the channels of a series
    EXPECT_EQ(Hooks.WizardParties, QList<int>{id});

    // A read without a device type is refused before the browser opens, so ArchiveRuns stays at 2.
    Form->Calibrator().DeviceType = 0;
    List().ImportArchive();
    EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Прибор не выбран!\nМеню->Сменить прибор")});
    EXPECT_EQ(Hooks.ArchiveRuns, 2);
}

TEST(ArchiveImport, ProcessKindFollowsTheFirstChannel)
{
    struct Case {
        int signal, rtdType, kind;
    } cases[] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 4, 3}, {4, 5, 4}, {5, 0, 2}, {6, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        TCalibrator process;
        process.DeviceType = Codes::DeviceFerida;   // archive records are in the calibrator's codes
        process.Channels.resize(1);
        process.Channels[0].SignalCode = uint8_t(c.signal);
        process.Channels[0].RtdType = uint8_t(c.rtdType);
        EXPECT_EQ(ArchiveProcessKind(process), c.kind) << c.signal << "/" << c.rtdType;
    }
    TCalibrator empty;
    // With no channel at all the kind is 0.
    EXPECT_EQ(ArchiveProcessKind(empty), 0);
}

// Choosing the 2009 standard for thermometers recorded with 1994 types proposes the 2009
// type with the same coefficients; Cu 1,4260 has none and stays.
TEST(ArchiveImport, The2009KindProposesThe2009TypeOfTheSameCoefficients)
{
    struct Case {
        uint8_t kind, recorded, proposed;
    } cases[] = {{Codes::Rtd2009, 1, 6}, {Codes::Rtd2009, 0, 5}, {Codes::Rtd2009, 2, 7}, {Codes::Rtd2009, 4, 8},
                 {Codes::Rtd2009, 3, 3}, {Codes::Rtd2009, 6, 6}, {Codes::Rtd1994, 1, 1}};
    for (const Case& c : cases) {
        TCalibrator process;
        process.DeviceType = Codes::DeviceFerida;
        process.ArchiveSource = 1;
        process.Channels.resize(1);
        process.Channels[0].SignalCode = Codes::Sig1Rtd;
        process.Channels[0].RtdType = c.recorded;
        ConfirmArchiveProcessKind(process, c.kind);
        EXPECT_EQ(process.General.ProcessKind, c.kind);
        EXPECT_EQ(process.Channels[0].RtdType, c.proposed) << int(c.kind) << "/" << int(c.recorded);
    }
}

TEST_F(ProcessList, ReportCommandsLoadTheProcessAfresh)
{
    const int archived = Store(TSeed().Archive(1, 0).Type(1, 2));
    const int plain = Store(TSeed());
    Start();
    // With the template dialog cancelled, neither preview nor design reaches a report. Both still
    // offer a start folder, which is why four starts are recorded later.
    Hooks.ChosenFile.clear();   // the template dialog cancelled
    List().PreviewSelected();
    List().DesignSelected();
    EXPECT_TRUE(Hooks.Reports.isEmpty());

    Hooks.ChosenFile = QStringLiteral("/t/protocol.fr3");
    List().PartyList().Locate(archived);
    Form->Action(QStringLiteral("&Выбрать шаблон"))->trigger();
    List().PartyList().Locate(plain);
    Form->Action(QStringLiteral("&Изменить шаблон"))->trigger();
    // "С&оздать шаблон" chooses no file. It designs an empty template for the process last opened,
    // here the plain one.
    Form->Action(QStringLiteral("С&оздать шаблон"))->trigger();   // the process last opened
    EXPECT_EQ(Hooks.Reports, QStringList({QStringLiteral("preview /t/protocol.fr3 %1 1").arg(archived),
                                           QStringLiteral("design /t/protocol.fr3 %1").arg(plain),
                                           QStringLiteral("design  %1").arg(plain)}));
    EXPECT_TRUE(Messages.Log.empty());
    // The template dialog opens on the shipped template made for the process's type and
    // kind.
    ASSERT_EQ(Hooks.Starts.size(), 4) << Hooks.Starts.join('\n').toStdString();
    EXPECT_TRUE(Hooks.Starts[2].endsWith(QStringLiteral("/Протокол ТП.fr3"))) << Hooks.Starts.join('\n').toStdString();
    EXPECT_TRUE(Hooks.Starts[3].endsWith(QStringLiteral("/Протокол унифицированный сигнал.fr3")))
        << Hooks.Starts[3].toStdString();

    // After the wizard, a report of the wizard's process.
    Hooks.Reports.clear();
    // The stubbed wizard now asks for a report when it ends, and a preview of that process
    // follows.
    Hooks.WizardAsksForReport = true;
    List().PartyList().Locate(archived);
    List().ContinueProcess();
    EXPECT_EQ(Hooks.Reports, QStringList{QStringLiteral("preview /t/protocol.fr3 %1 1").arg(archived)});
}

TEST_F(ProcessList, DeviationChartShowsTheChosenProcessEvaluatedAfresh)
{
    const int plain = Store(TSeed());
    Start();
    Hooks.Archive = ConvertVerificationRecord;
    List().ImportArchive();
    const int archived = Form->Calibrator().PartyId;
    ASSERT_NE(archived, 0);
    // The channels in memory are cleared, so the chart must load the chosen process from the
    // database.
    Form->Calibrator().Channels.clear();    // nothing of the last process stays in memory

    List().PartyList().Locate(archived);
    QTest::mouseClick(List().ChartButton(), Qt::LeftButton);
    EXPECT_EQ(Hooks.ChartParties, QList<int>{archived});
    // Two channels with one point each come from the two thermometers of the converted record.
    EXPECT_EQ(Hooks.ChartChannels, 2);      // both thermometers, one point each
    EXPECT_EQ(Hooks.ChartPoints, 1);
    // One point is too few for a characteristic; the window says so.
    EXPECT_TRUE(Hooks.ChartLines.join('\n').contains(QStringLiteral("меньше двух точек"))) << Hooks.ChartLines.join('|').toStdString();
    EXPECT_TRUE(Messages.Log.empty()) << Messages.Texts().join(QLatin1Char('|')).toStdString();

    // A process without readings gets its window too, with no channel to show.
    List().PartyList().Locate(plain);
    QTest::mouseClick(List().ChartButton(), Qt::LeftButton);
    EXPECT_EQ(Hooks.ChartParties, (QList<int>{archived, plain}));
    // The plain process has no readings and gets a window with no channel.
    EXPECT_EQ(Hooks.ChartChannels, 0);
}

TEST_F(ProcessList, NewTemplateWithoutAnOpenedProcessIsRefused)
{
    Start();
    // A PartyId of 0 means no opened process, and "С&оздать шаблон" is refused with an information
    // message.
    Form->Calibrator().PartyId = 0;
    Form->Action(QStringLiteral("С&оздать шаблон"))->trigger();
    EXPECT_TRUE(Hooks.Reports.isEmpty());
    ASSERT_EQ(Messages.Log.size(), 1u);
    EXPECT_EQ(Messages.Log[0].Text,
              QStringLiteral("Процесс не выбран или БД не отвечает!\nУбедитесь в подключении БД, выберите один из "
                             "сохраненных процессов\nи попробуйте снова."));
    EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Information);
}

TEST_F(ProcessList, ChangingTheDeviceListsItsProcesses)
{
    Store(TSeed(), 1);
    const int ofThree = Store(TSeed(), 3);
    Start();
    EXPECT_EQ(Model()->rowCount(), 1);
    Form->Calibrator().PartyId = 0;
    // The device dialog is rejected, which leaves no device chosen.
    WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });   // "Отмена": no device
    Form->ChangeDevice();
    EXPECT_EQ(Form->StatusText(DevicePanel), QStringLiteral(" Прибор не выбран"));
    EXPECT_EQ(Model()->rowCount(), 0);
    // An empty list has nothing to scroll to, so the horizontal scroll bar is switched off. It
    // returns to as-needed once rows are listed again.
    EXPECT_EQ(Grid()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);   // nothing to scroll to
    Form->Calibrator().DeviceType = 3;
    // With device 3 set, the refreshed list shows that device's process and makes it current.
    List().Refresh(List().StartPartyId());
    EXPECT_EQ(List().CurrentPartyId(), ofThree);
    EXPECT_EQ(Grid()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST_F(ProcessList, SearchPanelCollapsesAndExpandsStepByStep)
{
    Start();
    QGroupBox* group = List().SearchGroup();
    TAnimateGroupBox* animator = List().SearchAnimator();
    // The expanded height is noted so the final expansion can be checked against it.
    const int full = group->height();
    EXPECT_EQ(group->title(), QStringLiteral("Поиск [-]"));
    EXPECT_EQ(group->toolTip(), QStringLiteral("Свернуть/развернуть панель поиска"));

    // The click lands near the bottom-left corner of the search panel inside the group box, not on
    // the caption.
    QTest::mouseClick(List().Search(), Qt::LeftButton, {}, QPoint(2, List().Search()->height() - 2));
    EXPECT_FALSE(animator->IsRunning());   // a click inside the panel is no click on the caption
    // A click 5 pixels from the top of the group box hits the caption and starts collapsing.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() / 2, 5));
    EXPECT_TRUE(animator->IsRunning());
    animator->Toggle();   // a click during the animation is ignored
    ASSERT_TRUE(WaitUntil([&] { return !animator->IsRunning(); }, 10000));
    // The box ends at the collapsed height despite the Toggle() during the run, so that extra
    // toggle changed nothing.
    EXPECT_EQ(group->height(), TAnimateGroupBox::kCollapsedHeight);
    EXPECT_EQ(group->title(), QStringLiteral("Поиск [+]"));
    EXPECT_FALSE(List().Search()->isVisible());

    animator->Toggle();
    // On expansion the panel and the "[-]" title appear at once, before the animation finishes.
    EXPECT_TRUE(List().Search()->isVisible());   // shown from the first step on
    EXPECT_EQ(group->title(), QStringLiteral("Поиск [-]"));
    ASSERT_TRUE(WaitUntil([&] { return !animator->IsRunning(); }, 10000));
    EXPECT_EQ(group->height(), full);
}

TEST_F(ProcessList, OverWideColumnsAreNarrowedAfterAMouseRelease)
{
    Store(TSeed());
    Start();
    const int comment = Model()->SourceColumn(TProcessColumn::Commentary);
    const int date = Model()->SourceColumn(TProcessColumn::Date);
    const int dateWidth = Grid()->columnWidth(date);
    // A release over the rows and one over the titles (where a column resize ends).
    for (QWidget* target : {Grid()->viewport(), Grid()->horizontalHeader()->viewport()}) {
        // The comment column is widened to three times the grid's width before each release.
        Grid()->setColumnWidth(comment, Grid()->width() * 3);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        // After the release the comment column is narrowed to the grid's width less 30, and other
        // columns keep their widths.
        EXPECT_TRUE(WaitUntil([&] { return Grid()->columnWidth(comment) == Grid()->width() - 30; }, 5000))
            << Grid()->columnWidth(comment);
        EXPECT_EQ(Grid()->columnWidth(date), dateWidth);
    }
    EXPECT_FALSE(Grid()->horizontalHeader()->sectionsMovable());
}

namespace {

// Reads place `row` of the archive of `type` when the browser opens and notes the
// process type and kind the selection that follows proposes.
void ReadFromArchive(int type, int row, int& typeShown, int& kindShown)
{
    // typeShown and kindShown are captured by reference, so the caller's variables must outlive
    // the archive read that fills them.
    WhenArchiveBrowserOpensReadPlace(type, row, [&typeShown, &kindShown](TProcessTypeForm* form) {
        typeShown = form->TypeChoice()->checkedId();
        kindShown = form->KindChoice()->checkedId();
    });
}

} // namespace

TEST_F(ProcessList, ReadingTheSimulatorsArchiveStoresTheRecordAndTheSeries)
{
    // The simulator serves an archive through a port, and that port is stored as the device port
    // before the window starts.
    TCalibratorSimulator simulator(SimTest::MakeArchive(3, 4, 2, 3));
    QString error;
    ASSERT_TRUE(simulator.Start(error)) << error.toStdString();
    User.Store(SettingNames::DefaultDevicePort, simulator.PortName());
    Start();
    // The status bar shows the device port with a leading space.
    EXPECT_EQ(Form->StatusText(PortPanel), QStringLiteral(" ") + simulator.PortName());
    Hooks.UseRealArchive = true;
    Hooks.UseRealTypeDialog = true;

    int typeShown = -1, kindShown = -1;
    // Place 2 of the archive of type 0 is read; the selection proposes verification of a
    // 1994-standard thermometer.
    ReadFromArchive(0, 2, typeShown, kindShown);
    QTest::mouseClick(List().ReadArchiveButton(), Qt::LeftButton);
    EXPECT_TRUE(Messages.Log.empty()) << Messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(typeShown, Codes::Verification);
    EXPECT_EQ(kindShown, Codes::Rtd1994);
    const int record = Form->Calibrator().PartyId;
    ASSERT_NE(record, 0);
    ASSERT_EQ(Hooks.WizardParties, QList<int>{record});

    // Place 1 of the archive of type 1 is read next and proposed as a series.
    ReadFromArchive(1, 1, typeShown, kindShown);
    List().ImportArchive();
    EXPECT_EQ(typeShown, Codes::Series);
    const int series = Form->Calibrator().PartyId;
    // The series was stored after the record, so its id is larger and it is listed first.
    EXPECT_GT(series, record);
    EXPECT_EQ(Hooks.WizardParties, QList<int>({record, series}));

    ASSERT_EQ(Model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, TProcessColumn::Origin), QStringLiteral("Архив серии"));
    EXPECT_EQ(Cell(0, TProcessColumn::ProcessType), QStringLiteral("Серия"));
    EXPECT_EQ(Cell(1, TProcessColumn::Origin), QStringLiteral("Архив поверки"));
    EXPECT_EQ(Cell(1, TProcessColumn::ProcessType), QStringLiteral("Поверка"));
    EXPECT_EQ(Cell(1, TProcessColumn::ProcessKind), QStringLiteral("ТС(6651-94)"));
    EXPECT_EQ(Cell(1, TProcessColumn::Date), QStringLiteral("05.03.2014"));

    TCalibrator stored;
    ASSERT_TRUE(TProcessStore(Seeder).LoadWholeProcess(stored, record));
    EXPECT_EQ(stored.ArchiveSource, 1);
    EXPECT_NE(stored.GenChannel.GenChanId, 0);
    ASSERT_EQ(stored.Channels.size(), 1u);
    // The stored record has one channel, serial 1002, with four measures. The fourth measure's
    // first sample is 30.02.
    EXPECT_EQ(stored.Channels[0].Serial, QStringLiteral("1002"));
    ASSERT_EQ(stored.Channels[0].Measures.size(), 4u);
    EXPECT_FLOAT_EQ(stored.Channels[0].Measures[3].Samples.at(0).Value, 30.02f);
}

// The history of the chosen process, filtered by action, and its issued protocols; a process
// with an issued protocol is annulled with a reason instead of deleted, and leaves the list.
TEST_F(ProcessList, HistoryAndIssuedProtocolsOfAProcessAndAnnulmentInsteadOfDeletion)
{
    // A second process keeps the list at two rows, so the annulled one can be seen leaving it.
    const int id = Store(TSeed().Comment(QStringLiteral("первый")));
    Store(TSeed());
    TCalibrator process;
    ASSERT_TRUE(LoadProcess(Seeder, process, id));
    process.Commentary = QStringLiteral("второй");
    // Saving with a changed comment adds a "Сохранение" entry whose change reads "первый →
    // второй".
    ASSERT_TRUE(SaveWholeProcess(Seeder, process, false));
    // The pattern "П-{N}" gives "П-1" for the first protocol number assigned.
    ASSERT_TRUE(AssignProtocolNumber(Seeder, process, QStringLiteral("П-{N}")));
    ASSERT_TRUE(StoreIssuedProtocol(Seeder, process, QByteArray("%PDF issued")));
    Start();
    List().PartyList().Locate(id);

    THistoryWindow history(Database, id, QStringLiteral("Процесс"));
    ASSERT_TRUE(history.Loaded());
    QStringList actions;
    // Column 2 holds the action. The four expected entries appear in the order the steps above
    // ran.
    for (int row = 0; row < history.Table()->rowCount(); ++row)
        actions << history.Table()->item(row, 2)->text();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("Сохранение"), QStringLiteral("Сохранение"),
                                    QStringLiteral("Присвоение номера протокола"), QStringLiteral("Выдача протокола")}));
    // The field as the operator names it; the history keeps its key.
    EXPECT_EQ(history.Table()->item(0, 3)->text(), QStringLiteral("процесс: Комментарий"));
    EXPECT_EQ(history.Table()->item(0, 4)->text(), QStringLiteral("первый → второй"));
    // Filtering by "Выдача протокола" leaves the single issue entry.
    history.ActionFilter()->setCurrentIndex(history.ActionFilter()->findText(QStringLiteral("Выдача протокола")));
    EXPECT_EQ(history.Table()->rowCount(), 1);

    TIssuedProtocolsWindow issued(Database, id, QStringLiteral("Процесс"));
    ASSERT_EQ(issued.Table()->rowCount(), 1);
    EXPECT_EQ(issued.Table()->item(0, 0)->text(), QStringLiteral("П-1"));
    EXPECT_TRUE(issued.Table()->item(0, 3)->text().isEmpty());
    // "Открыть PDF" writes the stored bytes to a file and hands that file to the viewer.
    QStringList opened;
    // The opener is replaced, so the written file's path is captured rather than handed to a
    // viewer.
    issued.SetOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    QTest::mouseClick(issued.OpenButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    QFile written(opened[0]);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("%PDF issued"));

    // "Удалить процесс": asked for a reason, the process is annulled and leaves the list.
    QString asked;
    // The timer fires once the event loop runs, and it answers the reason dialog only if an input
    // dialog is the active modal widget at that moment.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            asked = dialog->labelText();
            dialog->setTextValue(QStringLiteral("поверен повторно"));
            dialog->accept();
        }
    });
    // "Да" answers the confirmation that comes with the annulment.
    Messages.Answer(TMessageAnswer::Yes);
    QTest::mouseClick(List().DeleteButton(), Qt::LeftButton);
    // The reason prompt names the issued protocol, П-1.
    EXPECT_TRUE(asked.contains(QStringLiteral("выдан протокол № П-1"))) << asked.toStdString();
    EXPECT_TRUE(TProcessStore(Database).PartyExists(id));
    EXPECT_EQ(Model()->rowCount(), 1);
    // The process's row is still stored, now flagged Annulled = 1, while the list has dropped to
    // the other process.
    EXPECT_EQ(TestRowCount(Database, QStringLiteral("Party_Table"), QStringLiteral("ID = :Id AND Annulled = 1"), id), 1);
}
