// Every main window and dialog, laid out on the offscreen platform at the default font and
// at one and a half times its size (a desktop scaled to 150 %): no window title, label,
// button, group title, column title or table cell may be cut, and no window is larger than
// the screen: 1280×1024 at 100 %, which a desktop scaled to 150 % turns into 853×683. Each
// text is measured with its widget's own font against the room the widget got.
#include "db/channel_store.h"
#include "db/process_store.h"
#include "gui/main/archive_dialog.h"
#include "gui/main/begin_form.h"
#include "gui/main/database_dialog.h"
#include "gui/main/main_window.h"
#include "gui/main/port_dialog.h"
#include "gui/main/workflow_hooks.h"
#include "gui/reports/report_commands.h"
#include "gui/reports/report_designer.h"
#include "gui/reports/report_preview.h"
#include "gui/widgets/window_fit.h"
#include "gui/wizard/channel_dialog.h"
#include "gui/wizard/config_form.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/etc_dialog.h"
#include "gui/wizard/etr_dialog.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "gui/wizard/parameter_entry_form.h"
#include "gui/wizard/point_dialog.h"
#include "gui/wizard/process_type_form.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "process/process_actions.h"
#include "reports/report_preparation.h"
#include "support/gui_env.h"
#include "support/scripted_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

// The offscreen screen is a workstation's 1280×1024, set before any application object.
const bool kWorkstationScreen = [] {
    // The lambda runs during static initialization, before TestApp builds the application object,
    // so the platform plugin reads the screen file when it starts. It only rewrites the variable
    // when the run already asked for the plain offscreen platform, so any other platform choice is
    // left alone. The returned bool exists only so that the lambda runs.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PELICOR_SOURCE_DIR "/tests/gui/fit/screen-1280x1024.json");
    return true;
}();

// Room a title bar takes besides the title: the icon and the three window buttons.
constexpr int kTitleBarExtras = 120;

// Every ampersand mnemonic marker is dropped, so "&Закрыть" is measured and reported as "Закрыть".
// The parameter is taken by value, so the caller's string is not changed.
QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The texts of `window` that do not fit the room their widgets got, each with the widget.
QStringList CutTexts(QWidget* window)
{
    // Each failure is added as one readable line naming the widget kind and its text, so a single
    // test run lists every cut text in the window at once.
    QStringList cut;
    // The title is measured with the window's own font, plus kTitleBarExtras. For example, a 400
    // px title fails in any window narrower than 520 px.
    const QFontMetrics titleFont(window->font());
    if (titleFont.horizontalAdvance(window->windowTitle()) + kTitleBarExtras > window->width())
        cut << QStringLiteral("заголовок окна «%1» (%2 px)").arg(window->windowTitle()).arg(window->width());
    // findChildren searches recursively, so widgets nested in layouts, group boxes and stacks are
    // reached too.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets are skipped, such as the pages a stack does not show. So are widgets
        // whose top-level window is another one, such as a child dialog parented here. Only what
        // the operator sees in this window counts.
        if (!w->isVisible() || w->window() != window)
            continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            // A word-wrapped label may be narrower than its text, so it fits when the height it
            // needs at its current width is within its height. Any other label must be at least
            // its minimum size hint in both directions.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->width() >= label->minimumSizeHint().width()
                                                      && label->height() >= label->minimumSizeHint().height();
            if (!fits)
                cut << QStringLiteral("надпись «%1»").arg(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A tool bar folds what does not fit into its "»" menu, where the operator
            // does not look for "Закрыть".
            if (button->objectName() == QStringLiteral("qt_toolbar_ext_button")) {
                // The extension button appears only when the tool bar's actions do not fit. The
                // report names the tool bar by its first action's text, or leaves the name empty
                // when it has no actions. It also gives the bar's width against its size hint.
                if (button->isVisible())
                    cut << QStringLiteral("панель инструментов «%3…» прячет команды в «»» (%1 px из %2)")
                               .arg(button->parentWidget()->width())
                               .arg(button->parentWidget()->sizeHint().width())
                               .arg(button->parentWidget()->actions().value(0) ? Plain(button->parentWidget()->actions().value(0)->text()) : QString());
                // The extension button has no text of its own, so it must not fall through to the
                // ordinary button check below.
                continue;
            }
            // Buttons without text are not measured, and neither are tool buttons; the buttons of
            // a tool bar are covered by the extension-button check above.
            if (button->text().isEmpty() || qobject_cast<QToolButton*>(button))
                continue;
            // A button is cut when it is narrower than its minimum size hint, which the style
            // derives from its text and margins.
            if (button->width() < button->minimumSizeHint().width())
                cut << QStringLiteral("кнопка «%1»").arg(Plain(button->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // The title, without its mnemonic markers, plus 16 px must fit the box. For example, a
            // 200 px title needs a box at least 216 px wide.
            if (fm.horizontalAdvance(Plain(group->title())) + 16 > group->width())
                cut << QStringLiteral("группа «%1»").arg(group->title());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            // The cells the operator reads: their texts must fit their columns as well.
            const QAbstractItemModel* model = table->model();
            if (!model)
                continue;
            // The margin on each side is the style's focus-frame margin plus one pixel. With a
            // margin of 2, a cell text needs its own width plus 6 px.
            const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
            // Only the first 50 rows are read, so a long table costs at most 50 rows times its
            // columns of measurements. Hidden columns are skipped, and empty cells never count.
            for (int row = 0; row < std::min(model->rowCount(), 50); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    if (table->isColumnHidden(column))
                        continue;
                    const QString text = model->index(row, column).data(Qt::DisplayRole).toString();
                    if (!text.isEmpty() && fm.horizontalAdvance(text) + margins > table->columnWidth(column))
                        cut << QStringLiteral("ячейка «%1» (%2 px)").arg(text).arg(table->columnWidth(column));
                }
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Vertical headers and headers without a model are skipped. Each visible section's
            // title must fit its section size, with the style's header margin on both sides.
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
                const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                if (fm.horizontalAdvance(text) + margins > header->sectionSize(section))
                    cut << QStringLiteral("столбец «%1» (%2 px)").arg(text).arg(header->sectionSize(section));
            }
        }
    }
    return cut;
}

// The parameter is the factor applied to the default font size, 1.0 or 1.5 from the instantiation
// at the end. Each test gets a fresh fixture whose database holds one party with one channel.
class Fit : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        // The application must exist before QApplication::font is read below.
        TestApp();
        // The static is captured on the first SetUp, before any scaling, so every run scales the
        // unscaled default. For example, a 9 pt default becomes 13.5 pt at 1.5, never 1.5 times an
        // already scaled font.
        static const QFont defaultFont = QApplication::font();
        QFont font = defaultFont;
        font.setPointSizeF(defaultFont.pointSizeF() * GetParam());
        QApplication::setFont(font);
        InstallWindowFitting(*qApp);
        // Nothing below can be stored when the test database did not open, so the test stops here.
        ASSERT_TRUE(Database.Ready());
        Process.DeviceType = Codes::DeviceFerida;
        Process.PartyDateTime = ToDayCount(QDateTime(QDate(2024, 5, 14), QTime(9, 30)));
        Process.General.ProcessType = Codes::Verification;
        Process.General.ProcessKind = Codes::Rtd2009;
        // The party is inserted before the channel, which InsertChannel receives together with
        // Process.
        ASSERT_TRUE(TProcessStore(Db()).InsertPartyWithSettings(Process));
        TMeasureChannel channel;
        channel.Stage = 6;
        channel.SetSignalType(Process.DeviceType, Codes::Sig1Rtd);
        channel.Serial = QStringLiteral("1002");
        ASSERT_TRUE(TChannelStore(Db()).InsertChannel(channel, Process));
        // The stored channel becomes the process's only channel. The point below is kept only in
        // memory and is never inserted into the database.
        Process.Channels = {channel};
        TTemperPointSettings point;
        point.PointNumber = 1;
        point.TargetValue = 100.0f;
        Process.Points = {point};
    }
    // The font is reset so that what follows the fixture runs at the default font again.
    void TearDown() override { QApplication::setFont(QFont()); }

    TDatabase& Db() { return Database.Db(); }

    // The screen's available area as the windows see it at this scale.
    QRect Area() const { return QRect(0, 0, int(1280 / GetParam()), int(1024 / GetParam())); }

    // Shows the window as the operator would get it and lists what is cut.
    void Expect(QWidget& window)
    {
        SCOPED_TRACE(window.windowTitle().toStdString());
        window.show();
        // Area truncates 1280/1.5 and 1024/1.5 to 853×682 at the larger font, and gives the full
        // 1280×1024 at 1.0. The window is shown before it is fitted and measured.
        FitIntoArea(window, Area());
        // Pending layout and resize events are handled here, so the widgets have their final sizes
        // before anything is measured.
        QApplication::processEvents();
        const QStringList cut = CutTexts(&window);
        EXPECT_TRUE(cut.isEmpty()) << "at " << GetParam() * 100 << " %: " << cut.join(QStringLiteral("; ")).toStdString();
        // frameGeometry includes the window frame, so the whole window, not only its client area,
        // must lie inside the screen.
        EXPECT_TRUE(Area().contains(window.frameGeometry()))
            << "at " << GetParam() * 100 << " %: " << window.frameGeometry().width() << "×"
            << window.frameGeometry().height() << " at " << window.frameGeometry().x() << "," << window.frameGeometry().y();
        // Hiding the window keeps it from being counted while the next window is checked.
        window.hide();
    }

    // Members are constructed in declaration order, so the isolated user settings and the scripted
    // messages exist before the database and the process data.
    TIsolatedUser User;
    TScriptedMessages Messages;
    TTestDatabase Database;
    TCalibrator Process;
    TDiagnosticLog Log;
};

TEST_P(Fit, MainWindowAndItsDialogs)
{
    // The settings are stored before the main window is constructed and FormShow runs.
    User.Store(SettingNames::DefaultDevice, 1);
    User.Store(SettingNames::DBPath, Database.Path());
    TMainForm main;
    main.FormShow();
    Expect(main);
    // The dialogs are given the main window's session objects, so they check against the same
    // settings, link and log.
    TBeginForm begin(Process, main.Session().Settings);
    Expect(begin);
    TPortParamDialogForm port(main.Session().Link);
    Expect(port);
    TDatabaseDialog databaseDialog(Database.Path(), DefaultWorkflowHooks());
    Expect(databaseDialog);
    TArchiveDialogForm archive(Process, main.Session().Link, main.Session().Log);
    Expect(archive);
    Messages.Clear();
}

TEST_P(Fit, SetupWizardPagesAndEditors)
{
    TProcessTypeForm type(Process);
    Expect(type);
    TConfigForm wizard(Process, Db(), Log);
    Expect(wizard);
    // Each wizard page is made current in turn, because CutTexts skips pages a stack does not
    // show.
    for (int page = 0; page < wizard.PageStack()->count(); ++page) {
        wizard.PageStack()->setCurrentIndex(page);
        Expect(wizard);
    }
    // Each channel editor gets a copy of the stored channel with another signal type, so Process
    // itself keeps its original channel.
    for (int signal : {Codes::Sig1Current, Codes::Sig1Resistance, Codes::Sig1Tc, Codes::Sig1Rtd, Codes::Sig1RefRtd}) {
        TMeasureChannel channel = Process.Channels.front();
        channel.SetSignalType(Process.DeviceType, uint8_t(signal));
        TChannelDialogForm editor(TChannelDialogMode::Edit, Process, channel, Db(), nullptr);
        Expect(editor);
    }
    TGenChannelDialogForm generation(Process, Process.GenChannel);
    Expect(generation);
    TPointDialogForm point(Process, Process.Points.front());
    Expect(point);
    TParameterEntryForm channelEntry(Process, Process.Channels.front(), -1);
    Expect(channelEntry);
    TParameterEntryForm pointEntry(Process, Process.Channels.front(), 0);
    Expect(pointEntry);
    TEtalon reference;
    reference.ResetThermistor();
    reference.ResetThermocouple();
    TEtrDialogForm thermometer(Process, reference);
    Expect(thermometer);
    TEtcDialogForm thermocouple(reference);
    Expect(thermocouple);
    TDirectoryForm operators(ManagerDirectory(Db()));
    Expect(operators);
    TDirectoryForm devices(DeviceDirectory(Db(), Process));
    Expect(devices);
    TTextRecordDialog unit(QStringLiteral("Введите параметры прибора"),
                           {QStringLiteral("Серийный номер"), QStringLiteral("Комментарий")}, {15, 50}, {});
    Expect(unit);
}

TEST_P(Fit, ReportPreviewAndDesigner)
{
    TChannelDataStore results;
    ASSERT_TRUE(LoadProcess(Db(), Process, Process.PartyId, TLoadFor::Report));
    const QString shipped = QStringLiteral(PELICOR_SOURCE_DIR) + QStringLiteral("/templates/Протокол ТС ГОСТ 6651-2009.fr3");
    // The forms exist for the callbacks, so each one is checked inside its lambda; the command's
    // return value is checked separately.
    EXPECT_TRUE(ReportCommands::PreviewProtocol(Process, results, shipped, nullptr,
                                                [this](TReportPreviewForm& preview) { Expect(preview); }));
    EXPECT_TRUE(ReportCommands::DesignTemplate(Process, results, shipped, nullptr,
                                               [this](TReportDesignerForm& designer) { Expect(designer); }));
}

// The pictures of the operator's manual, taken from the windows as they are, at the default
// font, so that the manual never shows a window that has changed since.
TEST_P(Fit, PicturesOfTheManual)
{
    // At the larger font this test is reported as skipped rather than passed.
    if (GetParam() != 1.0)
        GTEST_SKIP() << "the manual shows the default font";
    const QString folder = QStringLiteral(PELICOR_SOURCE_DIR "/docs/manual/images/");
    // The pictures are written into the source tree, so a window change shows up as a changed
    // image file.
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto take = [&folder](QWidget& window, const char* name) {
        window.show();
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        EXPECT_FALSE(picture.isNull()) << name;
        EXPECT_TRUE(picture.save(folder + QString::fromLatin1(name) + QStringLiteral(".png"))) << name;
    };
    User.Store(SettingNames::DefaultDevice, 1);
    User.Store(SettingNames::DBPath, Database.Path());
    {
        TMainForm main;
        main.FormShow();
        // A fixed size makes the picture independent of the screen; FitIntoArea is not applied
        // here.
        main.resize(1000, 640);
        // The status bar names the test's temporary database: a picture that changed on
        // every run would hide the changes that matter.
        main.statusBar()->hide();
        // take shows the window and handles pending events before grabbing, so the picture shows
        // the laid-out window.
        take(main, "main_window");
        main.hide();
    }
    {
        // Each window lives in its own block, so it is destroyed before the next one is shown.
        TConfigForm wizard(Process, Db(), Log);
        wizard.resize(1000, 640);
        take(wizard, "wizard_process");
        wizard.hide();
    }
    TChannelDataStore results;
    ASSERT_TRUE(LoadProcess(Db(), Process, Process.PartyId, TLoadFor::Report));
    const QString shipped = QStringLiteral(PELICOR_SOURCE_DIR) + QStringLiteral("/templates/Протокол ТС ГОСТ 6651-2009.fr3");
    EXPECT_TRUE(ReportCommands::PreviewProtocol(Process, results, shipped, nullptr, [&take](TReportPreviewForm& preview) {
        preview.resize(1000, 700);
        take(preview, "preview");
        preview.hide();
    }));
    Messages.Clear();
}

// The name generator adds a suffix to the test names; any value other than 1.0 is named Scaled150.
INSTANTIATE_TEST_SUITE_P(FontSizes, Fit, ::testing::Values(1.0, 1.5), [](const auto& info) {
    return info.param == 1.0 ? std::string("DefaultFont") : std::string("Scaled150");
});

} // namespace
