// Program settings, the port list, the port dialog, the device choice and the process
// type selection.
#include "gui/main/begin_form.h"
#include "gui/main/port_dialog.h"
#include "gui/main/serial_ports.h"
#include "gui/main/settings.h"
#include "gui/wizard/process_type_form.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "support/gui_env.h"
#include "support/scripted_messages.h"
#include "support/test_pty.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>


// ---------------------------------------------------------------- settings

TEST(Settings, MissingFileGivesDefaultsAndIsCreated)
{
    // The expectations below require ReadSettings to create the settings file when it is absent
    // and to leave every value at its default; the settings and the link start with nothing read
    // into them.
    TIsolatedUser user;
    TProgramSettings settings;
    TDiagnosticLog log;
    TRDLCommunicator link(log);
    ReadSettings(settings, link);
    EXPECT_TRUE(QFile::exists(SettingsFilePath()));
    // The created file must not be readable by group or others, so masking its permissions with
    // ReadGroup and ReadOther has to give zero.
    EXPECT_EQ(QFile::permissions(SettingsFilePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(settings.DBPath, QString());
    EXPECT_EQ(settings.DefaultDevice, 0);
    EXPECT_EQ(link.PortName, QString());
    // The default baud index 3 points at "9600" in BaudRateTexts, which runs 0 → 2400, 1 → 4800, 2
    // → 7200, 3 → 9600.
    EXPECT_EQ(link.BaudIndex, 3);
    EXPECT_EQ(link.ParityIndex, 0);
    EXPECT_EQ(link.StopBitsIndex, 0);
}

TEST(Settings, StoredValuesAreReadWithTheirRules)
{
    // Each row stores one raw value under one name, then lists what the read must give for the
    // device and the three line indexes; fields the row does not touch keep the defaults 0, 3, 0,
    // 0.
    struct Case {
        const char* what;
        QString name;
        QVariant stored;
        int device, baud, parity, stop;
    } cases[] = {
        {"device keeps its low 8 bits", SettingNames::DefaultDevice, 259, 3, 3, 0, 0},
        {"device stored as text number", SettingNames::DefaultDevice, QStringLiteral("1"), 1, 3, 0, 0},
        {"device that is no number", SettingNames::DefaultDevice, QStringLiteral("abc"), 0, 3, 0, 0},
        {"baud index", SettingNames::DefaultDeviceBaudRate, 9, 0, 9, 0, 0},
        {"baud index past the list", SettingNames::DefaultDeviceBaudRate, 12, 0, 3, 0, 0},
        {"parity index", SettingNames::DefaultDeviceParity, 2, 0, 3, 2, 0},
        {"parity index past the list", SettingNames::DefaultDeviceParity, 3, 0, 3, 0, 0},
        {"stop bits", SettingNames::DefaultDeviceStopBit, 1, 0, 3, 0, 1},
        {"stop bits past the list (258 -> 2)", SettingNames::DefaultDeviceStopBit, 258, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new isolated user inside the loop means each case reads only its own single stored
        // value and never one left by an earlier row.
        TIsolatedUser user;
        user.Store(c.name, c.stored);
        TProgramSettings settings;
        TDiagnosticLog log;
        TRDLCommunicator link(log);
        // Rows trace the rules: 259 is 256 + 3, so the device keeps 3; baud 12 lies past the ten
        // baud texts and falls back to 3; parity 3 lies past the three parity texts and falls back
        // to 0.
        ReadSettings(settings, link);
        EXPECT_EQ(settings.DefaultDevice, c.device);
        EXPECT_EQ(link.BaudIndex, c.baud);
        EXPECT_EQ(link.ParityIndex, c.parity);
        EXPECT_EQ(link.StopBitsIndex, c.stop);
    }
}

TEST(Settings, WrittenValuesAreReadBack)
{
    TIsolatedUser user;
    TDiagnosticLog log;
    // The Cyrillic path checks that text outside ASCII survives the round trip, and "Flag" checks
    // that an arbitrary key is written as well.
    WriteSetting(SettingNames::DBPath, QStringLiteral("/srv/lab/база.fdb"));
    WriteSetting(SettingNames::DefaultDevice, 1);
    WriteSetting(QStringLiteral("Flag"), true);
    TRDLCommunicator writer(log);
    writer.PortName = QStringLiteral("ttyUSB0");
    writer.BaudIndex = 9;
    writer.ParityIndex = 2;
    writer.StopBitsIndex = 1;
    // A separate communicator reads the values back below, so they can only come from the stored
    // port settings and not from the writer in memory.
    WritePortSettings(writer);

    TProgramSettings settings;
    TRDLCommunicator reader(log);
    ReadSettings(settings, reader);
    EXPECT_EQ(settings.DBPath, QStringLiteral("/srv/lab/база.fdb"));
    EXPECT_EQ(settings.DefaultDevice, 1);
    EXPECT_TRUE(user.Stored(QStringLiteral("Flag")).toBool());
    EXPECT_EQ(reader.PortName, QStringLiteral("ttyUSB0"));
    // DevicePath is never set on the writer; the reader builds it as "/dev/" followed by the port
    // name.
    EXPECT_EQ(reader.DevicePath, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(reader.BaudIndex, 9);
    EXPECT_EQ(reader.ParityIndex, 2);
    EXPECT_EQ(reader.StopBitsIndex, 1);
}

TEST(Settings, PortListsHaveTheirTexts)
{
    // Indexes into this list are what BaudIndex holds: 3 gives "9600" and 9 gives "115200", the
    // highest valid index.
    EXPECT_EQ(BaudRateTexts(), QStringList({"2400", "4800", "7200", "9600", "14400", "19200", "28800", "38400",
                                            "57600", "115200"}));
    EXPECT_EQ(ParityTexts(), QStringList({"Нет", "Нечетный", "Четный"}));
    EXPECT_EQ(StopBitTexts(), QStringList({"1", "2"}));
}

// ---------------------------------------------------------------- ports

TEST(Ports, NamesSortCaseInsensitivelyWithNumbersByValue)
{
    // The sort ignores case and compares runs of digits by value, so pts/9 comes before pts/10 and
    // TTYS2 comes before ttyS10.
    QStringList names = {"ttyUSB1", "pts/10", "ttyS10", "TTYS2", "pts/9", "ttyACM0"};
    SortPortNames(names);
    EXPECT_EQ(names, QStringList({"pts/9", "pts/10", "ttyACM0", "TTYS2", "ttyS10", "ttyUSB1"}));
}

TEST(Ports, APseudoTerminalIsListedAndFoundByNameOrDevicePath)
{
    // The test pseudo terminal's name is relative to /dev, as the DevicePath built below shows.
    TTestPty pty;
    ASSERT_FALSE(pty.Name.isEmpty());
    TComPortsInfo ports;
    ASSERT_TRUE(ListPorts(ports));
    // Count has to agree with the number of names actually collected.
    EXPECT_EQ(ports.Count, ports.Names.size());
    EXPECT_TRUE(ports.Names.contains(pty.Name));
    // The pseudo terminal multiplexer is not a usable port and must not appear in the list.
    EXPECT_FALSE(ports.Names.contains(QStringLiteral("pts/ptmx")));

    TDiagnosticLog log;
    TRDLCommunicator link(log);
    link.PortName = pty.Name;
    // ConfiguredPortIndex returns an index into the given list, so a match by PortName leads back
    // to the pty's own entry.
    EXPECT_EQ(ports.Names[ConfiguredPortIndex(link, ports.Names)], pty.Name);
    link.PortName = QStringLiteral("COM12");   // a name from elsewhere, but the same device
    link.DevicePath = QStringLiteral("/dev/") + pty.Name;
    // PortName is not in the list here, so the match can only come from DevicePath pointing at the
    // pty's device.
    EXPECT_GE(ConfiguredPortIndex(link, ports.Names), 0);
    link.DevicePath = QStringLiteral("/dev/ttyNOWHERE");
    // With neither the name nor the path present in the list, the result is -1.
    EXPECT_EQ(ConfiguredPortIndex(link, ports.Names), -1);
    link.PortName.clear();
    link.DevicePath.clear();
    EXPECT_EQ(ConfiguredPortIndex(link, ports.Names), -1);   // nothing configured
}

// ---------------------------------------------------------------- port dialog

TEST(PortDialog, ShowsTheConfiguredPortAndFixedLineSettings)
{
    TIsolatedUser user;
    TTestPty pty;
    TDiagnosticLog log;
    TRDLCommunicator link(log);
    link.PortName = pty.Name;
    // DevicePathOf builds the same "/dev/" form that the dialog writes back on accept.
    link.DevicePath = TRDLCommunicator::DevicePathOf(pty.Name);
    link.BaudIndex = 9;
    link.ParityIndex = 1;
    link.StopBitsIndex = 1;
    link.Diagnostics = true;
    TPortParamDialogForm dialog(link);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры порта"));
    EXPECT_EQ(dialog.PortBox()->currentText(), pty.Name);
    EXPECT_TRUE(dialog.PortBox()->isEnabled());
    // The indexes map to the texts: baud 9 gives 115200, parity 1 gives "Нечетный", and stop bits
    // 1 gives "2".
    EXPECT_EQ(dialog.BaudBox()->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(dialog.ParityBox()->currentText(), QStringLiteral("Нечетный"));
    EXPECT_EQ(dialog.StopBitsBox()->currentText(), QStringLiteral("2"));
    // Only the port can be edited; the line settings are shown for reference and stay disabled.
    for (QComboBox* fixed : {dialog.BaudBox(), dialog.ParityBox(), dialog.StopBitsBox()})
        EXPECT_FALSE(fixed->isEnabled());
    EXPECT_FALSE(dialog.DiagnosticsBox()->isChecked());   // off every time it opens
    // Rejecting must leave the link as it was, even though the dialog showed the diagnostics box
    // cleared.
    dialog.reject();
    EXPECT_TRUE(link.Diagnostics);                        // "Отмена" changes nothing
    EXPECT_EQ(link.PortName, pty.Name);
}

TEST(PortDialog, OkTakesThePortOrNoneAndTheSwitch)
{
    TIsolatedUser user;
    TTestPty pty;
    {
        SCOPED_TRACE("a port chosen");
        TDiagnosticLog log;
        TRDLCommunicator link(log);
        TPortParamDialogForm dialog(link);
        dialog.show();
        EXPECT_EQ(dialog.PortBox()->currentIndex(), -1);   // nothing configured, nothing selected
        // findText selects the pty by the same name ListPorts reported.
        dialog.PortBox()->setCurrentIndex(dialog.PortBox()->findText(pty.Name));
        dialog.DiagnosticsBox()->setChecked(true);
        // On accept the dialog writes the chosen name, derives the device path from it and copies
        // the diagnostics box into the link.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(link.PortName, pty.Name);
        EXPECT_EQ(link.DevicePath, QStringLiteral("/dev/") + pty.Name);
        EXPECT_TRUE(link.Diagnostics);
    }
    {
        SCOPED_TRACE("no port: the name and device go, the line settings stay");
        TDiagnosticLog log;
        TRDLCommunicator link(log);
        link.PortName = QStringLiteral("ttyGONE");
        link.DevicePath = QStringLiteral("/dev/ttyGONE");
        link.BaudIndex = 5;
        link.Diagnostics = true;
        TPortParamDialogForm dialog(link);
        dialog.show();
        // ttyGONE is not in the port list, so the box opens with no selection.
        EXPECT_EQ(dialog.PortBox()->currentIndex(), -1);
        // Accepting with no port selected clears both the name and the path, keeps BaudIndex, and
        // takes the diagnostics switch from the box, which opened cleared.
        dialog.accept();
        EXPECT_EQ(link.PortName, QString());
        EXPECT_EQ(link.DevicePath, QString());
        EXPECT_EQ(link.BaudIndex, 5);
        EXPECT_FALSE(link.Diagnostics);
    }
}

// ---------------------------------------------------------------- device choice

TEST(DeviceChoice, EveryCloseStoresTheDefaultDevice)
{
    struct Case {
        const char* what;
        bool choose;        // a device is ticked before closing
        bool accept;        // "Выбрать" (else "Отмена")
        bool remember;
        // deviceType is the expected process.DeviceType, stored is the value left in the settings
        // storage, and inMemory is the expected settings.DefaultDevice.
        int deviceType, stored, inMemory;
    } cases[] = {
        {"chosen and remembered", true, true, true, 1, 1, 1},
        {"chosen, not remembered", true, true, false, 1, 0, 0},
        {"cancelled with the box ticked", true, false, true, 0, 0, 0},
        {"cancelled with the box clear", false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIsolatedUser user;
        // A stored 7 proves that every close overwrites the default device, because each row
        // expects 0 or 1 and never 7.
        user.Store(SettingNames::DefaultDevice, 7);
        TCalibrator process;
        TProgramSettings settings;
        TBeginForm form(process, settings);
        form.show();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор прибора для работы"));
        ASSERT_EQ(form.DeviceChoice()->buttons().size(), 1);
        EXPECT_EQ(form.DeviceChoice()->buttons()[0]->text(), QStringLiteral("Ферида-Ранта/Сельва-7"));
        // The process's device type is left unset, so no device is preselected, and the remember
        // box starts ticked.
        EXPECT_EQ(form.DeviceChoice()->checkedId(), -1);
        EXPECT_TRUE(form.RememberBox()->isChecked());
        if (c.choose)
            form.DeviceChoice()->button(Codes::DeviceFerida)->click();
        form.RememberBox()->setChecked(c.remember);
        if (c.accept)
            form.accept();
        else
            form.reject();
        // A cancel stores 0 even with the box ticked, and an accept stores 1 only when remembered.
        EXPECT_EQ(form.result(), c.accept ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(process.DeviceType, c.deviceType);
        EXPECT_EQ(user.Stored(SettingNames::DefaultDevice).toInt(), c.stored);
        EXPECT_EQ(settings.DefaultDevice, c.inMemory);
    }
}

TEST(DeviceChoice, ChoosingNothingIsRefusedAndAKnownTypeIsPreselected)
{
    TIsolatedUser user;
    TScriptedMessages messages;
    TCalibrator process;
    TProgramSettings settings;
    {
        TBeginForm form(process, settings);
        form.show();
        // Accepting with no device selected shows an information message and leaves the form open.
        form.accept();
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(messages.Texts(), QStringList{QStringLiteral("Прибор не выбран")});
        EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Information);
        EXPECT_FALSE(user.Stored(SettingNames::DefaultDevice).isValid());   // still open: nothing stored
    }
    for (int type : {1, 3}) {   // a type past the single item selects it
        // The narrowing cast matches DeviceType's byte width; both 1 and 3 preselect the one
        // device.
        process.DeviceType = uint8_t(type);
        TBeginForm form(process, settings);
        form.show();
        EXPECT_EQ(form.DeviceChoice()->checkedId(), Codes::DeviceFerida);
    }
}

// ---------------------------------------------------------------- process type selection

TEST(ProcessType, OkWithNothingChosenReportsBothAndKeepsTheComment)
{
    TestApp();
    TScriptedMessages messages;
    TCalibrator process;
    process.DeviceType = 1;
    TProcessTypeForm form(process);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор типа процесса"));
    // With the process's General fields not set, both groups report id 0, the value the form
    // treats as nothing chosen.
    EXPECT_EQ(form.TypeChoice()->checkedId(), 0);
    EXPECT_EQ(form.KindChoice()->checkedId(), 0);
    form.CommentEdit()->setText(QStringLiteral("партия 12"));
    QTest::keyClick(form.CommentEdit(), Qt::Key_Return);   // Enter acts as "ОК", once
    EXPECT_TRUE(form.isVisible());
    // One confirm attempt reports both missing choices, type first and then kind, with the
    // application title as caption, yet the comment has already been copied into the process.
    EXPECT_EQ(messages.Texts(), QStringList({"Не выбран тип процесса", "Не выбран вид процесса"}));
    EXPECT_EQ(messages.Log[0].Caption, ApplicationTitle());
    EXPECT_EQ(process.Commentary, QStringLiteral("партия 12"));

    // Clearing the log lets the second attempt prove that no message is shown.
    messages.Clear();
    form.TypeChoice()->button(1)->click();
    form.KindChoice()->button(4)->click();
    // With type 1 and kind 4 chosen, the same Enter now closes the form and writes both ids into
    // General.
    QTest::keyClick(form.CommentEdit(), Qt::Key_Return);   // Enter confirms
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(process.General.ProcessType, 1);
    EXPECT_EQ(process.General.ProcessKind, 4);
}

TEST(ProcessType, MultimeterAndMultiFunctionSwitchBack)
{
    TestApp();
    TCalibrator process;
    process.DeviceType = 1;
    process.General.ProcessType = 1;
    process.General.ProcessKind = 2;
    TProcessTypeForm form(process);
    form.show();
    // The checked ids mirror the stored ProcessType 1 and ProcessKind 2, and kind 2 keeps the
    // stage group hidden.
    EXPECT_EQ(form.TypeChoice()->checkedId(), 1);
    EXPECT_EQ(form.KindChoice()->checkedId(), 2);
    EXPECT_FALSE(form.StageGroup()->isVisible());
    // For device 1, clicking type 3 does not stick: the selection goes back to 0, and clicking
    // kind 5 does the same.
    form.TypeChoice()->button(3)->click();
    EXPECT_EQ(form.TypeChoice()->checkedId(), 0);
    form.KindChoice()->button(5)->click();
    EXPECT_EQ(form.KindChoice()->checkedId(), 0);
    EXPECT_FALSE(form.StageGroup()->isVisible());
    EXPECT_EQ(form.CommentEdit()->maxLength(), 50);   // what the process row can hold
}

TEST(ProcessType, AStoredMultiFunctionProcessNeedsAStage)
{
    TestApp();
    struct Case {
        const char* what;
        int deviceType;
        int tick;           // stage row to tick, -1 none
        bool confirmed;
    } cases[] = {
        {"device 1, stage 2 ticked", 1, 1, true},
        {"device 1, nothing ticked", 1, -1, false},
        {"device 3 never passes", 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedMessages messages;
        TCalibrator process;
        process.DeviceType = uint8_t(c.deviceType);
        process.General.ProcessType = 1;
        process.General.ProcessKind = 5;
        // Only the fifth stage is stored as set, so the list shows it ticked where the device's
        // stage names apply.
        process.General.StageFlags = {0, 0, 0, 0, 1};
        TProcessTypeForm form(process);
        form.show();
        EXPECT_EQ(form.KindChoice()->checkedId(), 5);
        // A stored kind of 5 opens the form with the stage group shown, unlike the clicked kind 5
        // above.
        EXPECT_TRUE(form.StageGroup()->isVisible());
        QListWidget* stages = form.StageList();
        // Device 1 lists five lower-case stages; the other device lists six, starting with "Ток",
        // and does not show the stored fifth flag.
        ASSERT_EQ(stages->count(), c.deviceType == 1 ? 5 : 6);
        EXPECT_EQ(stages->item(0)->text(), c.deviceType == 1 ? QStringLiteral("ток") : QStringLiteral("Ток"));
        EXPECT_EQ(stages->item(4)->checkState(), c.deviceType == 1 ? Qt::Checked : Qt::Unchecked);
        // Clearing the pre-ticked stage leaves device 1 with no stage ticked at all.
        if (c.deviceType == 1 && c.tick < 0)
            stages->item(4)->setCheckState(Qt::Unchecked);
        if (c.tick >= 0)
            stages->item(c.tick)->setCheckState(Qt::Checked);
        form.accept();
        // A confirmed case must have both accepted and hidden the form; a refused one stays open.
        EXPECT_EQ(form.result() == QDialog::Accepted && !form.isVisible(), c.confirmed);
        EXPECT_EQ(messages.Texts(),
                  c.confirmed ? QStringList() : QStringList{QStringLiteral("Не выбрано ни одного этапа")});
        if (c.confirmed) {
            // The stored fifth stage plus the ticked second row give 0, 1, 0, 0, 1.
            const std::array<uint8_t, 5> flags = {0, 1, 0, 0, 1};
            EXPECT_EQ(process.General.StageFlags, flags);
        }
    }
}
