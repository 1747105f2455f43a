#pragma once
// A QGuiApplication for tests that need fonts, images or paint devices (report
// rendering, PDF), on the offscreen platform. Created on first use, kept to the end.

#include <QGuiApplication>

inline QGuiApplication& EnsureGuiApplication()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pelicor_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}
