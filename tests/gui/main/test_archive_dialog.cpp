// The dialog "Чтение архива прибора" on the offscreen platform, with the simulator.
#include "gui/main/archive_dialog.h"
#include "support/sim_fixture.h"
#include "support/scripted_messages.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QTimer>

using namespace SimTest;

namespace {

QApplication& App()
{
    // The arguments are static because QApplication keeps argc and argv for its whole life. The
    // application is created on the heap once and never deleted, so every test in the binary
    // shares it.
    static int argc = 1;
    static char name[] = "test_gui_main";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ArchiveDialog : public TSimulatorTest
{
protected:
    void SetUp() override
    {
        App();
        // Every test starts with the simulator serving the same archive.
        StartSimulator(MakeArchive(3, 3, 1, 2));
    }

    template <class T> static T* Child(const QDialog& dialog, const char* name)
    {
        // The search is recursive by object name and returns null when no child has that name.
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    static QTableWidget* List(const QDialog& d) { return Child<QTableWidget>(d, "ListView1"); }
    static QPushButton* Button(const QDialog& d, const char* name) { return Child<QPushButton>(d, name); }
    static QString Label(const QDialog& d) { return Child<QLabel>(d, "ProgressLabel")->text(); }

    // Shows the dialog and waits until "REMOTE" has been answered.
    void OpenDialog(TArchiveDialogForm& dialog)
    {
        // open() shows the dialog without blocking, so the test keeps running and waits for the
        // answer itself.
        dialog.open();
        ASSERT_TRUE(WaitUntil([&] { return Button(dialog, "Button3")->isEnabled(); }));
        EXPECT_EQ(Label(dialog), QStringLiteral("Связь с прибором установлена"));
    }
    // Clicks "Обновить" and waits for the 25 rows.
    void ListArchive(TArchiveDialogForm& dialog)
    {
        Button(dialog, "Button3")->click();
        // The button is disabled at once, before the listing has run. The wait below therefore
        // ends only when the listing has finished.
        ASSERT_FALSE(Button(dialog, "Button3")->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return Button(dialog, "Button3")->isEnabled(); }));
        EXPECT_EQ(Label(dialog), QStringLiteral("Готово"));
        ASSERT_EQ(List(dialog)->rowCount(), 25);
    }
};

} // namespace

TEST_F(ArchiveDialog, ListsChoosesReadsAndClosesWithOk)
{
    TScriptedMessages messages;
    TArchiveDialogForm dialog(*Process, Link(), Log);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Чтение архива прибора"));
    EXPECT_EQ(dialog.minimumSize(), QSize(474, 338));
    // These constructor values are checked before the dialog is opened.
    EXPECT_EQ(Child<QTimer>(dialog, "ReadArchiveTimer")->interval(), 150);
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar1")->maximum(), 7);
    EXPECT_TRUE(Button(dialog, "Button3")->isDefault());

    OpenDialog(dialog);
    QTableWidget* list = List(dialog);
    ASSERT_EQ(list->columnCount(), 6);
    EXPECT_EQ(list->horizontalHeaderItem(4)->text(), QStringLiteral("Вх. сигнал ИП"));
    EXPECT_GE(list->columnWidth(4), 2 * 13 + 50);

    ListArchive(dialog);
    // Every caption and text shows in full, and all columns at once.
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << c;
        EXPECT_GE(list->columnWidth(c), static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(c)) << c;
    }
    QCoreApplication::processEvents();
    // Pending events are handled first so that the scroll bar range is updated. A maximum of 0
    // means no horizontal scrolling is possible.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar1")->value(), 7);
    EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("1002"));
    EXPECT_EQ(list->item(3, 1)->text(), QStringLiteral("Пусто"));
    EXPECT_EQ(list->selectedRanges().value(0).topRow(), 0);       // the first row is selected

    // The request log is cleared, so the indexes checked below count only the requests of the
    // read.
    Sim->ClearRequests();
    list->selectRow(2);
    Button(dialog, "Button2")->click();
    EXPECT_FALSE(Button(dialog, "Button3")->isEnabled());
    // The read continues after the click, so the test waits until the dialog has closed itself.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Converted());
    // Only positions 0 and 3 of the request log are checked.
    EXPECT_EQ(Sim->Requests().value(0), QByteArray("ARCHR 2 I"));
    EXPECT_EQ(Sim->Requests().value(3), QByteArray("ARCHR 2 P 2"));
    EXPECT_EQ(Process->Channels.at(0).Serial, QStringLiteral("1002"));
    EXPECT_FALSE(Link().IsOpen());          // closed with the dialog
    EXPECT_TRUE(messages.Log.empty());
}

TEST_F(ArchiveDialog, SeriesTypeHasItsOwnColumnsAndEmptyRowsCannotBeRead)
{
    TScriptedMessages messages;
    TArchiveDialogForm dialog(*Process, Link(), Log);
    OpenDialog(dialog);
    ListArchive(dialog);
    // Switching the archive type empties the list and changes its columns, as the checks below
    // show.
    Child<QRadioButton>(dialog, "ArchiveType1")->click();
    QTableWidget* list = List(dialog);
    EXPECT_EQ(list->rowCount(), 0);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), QStringLiteral("Изм. сигнал "));

    Button(dialog, "Button2")->click();     // nothing listed
    ListArchive(dialog);
    EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("ток"));
    list->selectRow(7);
    Button(dialog, "Button2")->click();     // an empty place
    // The two refused clicks each add one message, in click order, and neither click closes the
    // dialog.
    EXPECT_EQ(messages.Texts(),
              (QStringList{QStringLiteral("Список архивов не загружен: нажмите «Обновить», чтобы прочитать его из прибора."),
                           QStringLiteral("Это место архива пусто: выберите в списке запись.")}));
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
}

TEST_F(ArchiveDialog, ExitInTheMiddleOfAReadClosesThePortAndChangesNothing)
{
    TScriptedMessages messages;
    {
        TArchiveDialogForm dialog(*Process, Link(), Log);
        OpenDialog(dialog);
        ListArchive(dialog);
        // "Выход" right after "Читать": the header request is on the line, no tick has run.
        List(dialog)->selectRow(1);
        Button(dialog, "Button2")->click();
        // The exit click comes before any event is handled, so the read is stopped while its first
        // request is still outstanding.
        Button(dialog, "Button1")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.Converted());
        EXPECT_FALSE(Link().IsOpen());
    }
    // Once the dialog is destroyed, Process still has no channels and no archive source, so the
    // interrupted read left nothing behind.
    EXPECT_TRUE(Process->Channels.empty());
    EXPECT_EQ(Process->ArchiveSource, 0);

    // The next dialog starts afresh on the same link.
    TArchiveDialogForm again(*Process, Link(), Log);
    OpenDialog(again);
    ListArchive(again);
    EXPECT_EQ(Child<QProgressBar>(again, "ProgressBar1")->value(), 7);
    again.reject();
    EXPECT_TRUE(messages.Log.empty());
}

TEST_F(ArchiveDialog, WithoutAPortTheControlsStayDisabled)
{
    // The device path names no existing port, so opening the link fails.
    Link().DevicePath = QStringLiteral("/dev/pelicor-no-such-port");
    TScriptedMessages messages;
    TArchiveDialogForm dialog(*Process, Link(), Log);
    dialog.open();
    // Pending events are handled so that the failed opening can be reported before the checks.
    QCoreApplication::processEvents();
    // One message with the program's title that names the port, and the reason stays in
    // the window beside the disabled controls.
    ASSERT_EQ(messages.Log.size(), 1u);
    EXPECT_EQ(messages.Log[0].Caption, ApplicationTitle());
    EXPECT_TRUE(messages.Log[0].Text.startsWith(QStringLiteral("Порт прибора pelicor-no-such-port не найден\n")));
    EXPECT_TRUE(Label(dialog).startsWith(QStringLiteral("Порт прибора pelicor-no-such-port не найден ")));
    EXPECT_FALSE(Child<QGroupBox>(dialog, "RadioGroup1")->isEnabled());
    EXPECT_FALSE(Button(dialog, "Button2")->isEnabled());
    EXPECT_FALSE(Button(dialog, "Button3")->isEnabled());
    EXPECT_TRUE(Button(dialog, "Button1")->isEnabled());
    dialog.reject();
    // The simulator received nothing, so no request left the dialog.
    EXPECT_EQ(Sim->RequestCount(), 0);
}
