#pragma once
// Widgets on the offscreen platform over the engine's fixture data sets.

#include "engine_fixture.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

#include <QApplication>

inline QApplication& EnsureWidgetApplication()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_gui_reports";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// One row per channel with "Канал № n", a page footer with "Лист n из m": 70 channels
// fill several pages.
inline QByteArray ChannelListXml()
{
    return ReportXml(
        "<TfrxPageFooter Name=\"PF\" Height=\"20\" Top=\"0\" Width=\"718\">"
        "<TfrxMemoView Name=\"Foot\" Width=\"300\" Height=\"18\" Text=\"Лист [Page#] из [TotalPages#]\"/>"
        "</TfrxPageFooter>"
        "<TfrxMasterData Name=\"M\" Height=\"30\" Top=\"50\" Width=\"718\" DataSetName=\"Каналы\" RowCount=\"0\" "
        "PrintIfDetailEmpty=\"True\">"
        "<TfrxMemoView Name=\"Row\" Width=\"300\" Height=\"18\" Text=\"Канал № [Каналы.&#34;Номер канала&#34;]\"/>"
        "<TfrxMemoView Name=\"Verdict\" Left=\"300\" Width=\"200\" Height=\"18\" Text=\"[Каналы.&#34;ЗаключениеТ&#34;]\"/>"
        "</TfrxMasterData>");
}
