#pragma once
// Helpers of the widget tests: one application object on the offscreen platform, a
// private settings file, data and runtime folder per test, and a way to act on a modal
// dialog once it is open. Fresh databases come from support/test_database.h.

#include "model/settings_file.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "support/test_database.h"

// The application object for the whole test binary (the one already made, if any).
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "pelicor_gui_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    // The embedded engine keeps its lock folder for the life of the process: one folder
    // for the whole binary, not the folder of the first test.
    static QTemporaryDir lockFolder;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", lockFolder.path().toUtf8());
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Pelicor"));
    return *qApp;
}

// Settings, user data and the runtime folder of one test live in a folder of their own.
class TIsolatedUser
{
public:
    TIsolatedUser()
    {
        TestApp();
        const QString config = Folder.File(QStringLiteral("config"));
        QDir().mkpath(config);
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_DATA_HOME", Folder.File(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", Folder.Path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }

    // Writes one value into the settings file, as an earlier run of the program would.
    void Store(const QString& name, const QVariant& value) { OpenSettingsFile()->setValue(name, value); }
    QVariant Stored(const QString& name) { return OpenSettingsFile()->value(name); }

    TTestFolder Folder;
};

// The field a message names ("Поле «Допуск, %»: ...", "Параметр не задан: «Класс ТС»")
// when `dialog` shows no label of that name; empty when it does or the message names none.
inline QString FieldNamedButNotShown(QWidget& dialog, const QString& message)
{
    static const QRegularExpression named(QStringLiteral("^(?:Поле|Параметр не задан:) «([^»]*)»"));
    const QRegularExpressionMatch match = named.match(message);
    if (!match.hasMatch())
        return QString();
    const QString name = match.captured(1);
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        QString text = label->text().simplified().remove(QLatin1Char('&'));
        while (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (label->isVisibleTo(&dialog) && text.trimmed() == name)
            return QString();
    }
    return name;
}

// Acts on the next modal dialog of type T once it is shown. When none of that type
// appears within the bound, every modal dialog is rejected so that the test cannot hang,
// and the test fails.
template <class T>
void WhenModal(std::function<void(T*)> action, int boundMs = 10000)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action, boundMs] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // A dialog that the action leaves open (a failed check inside it, a read that
            // never ends) would keep its event loop and the test running for ever.
            QPointer<T> watched(dialog);
            QTimer::singleShot(boundMs * 6, [watched] {
                if (!watched || !watched->isVisible())
                    return;
                ADD_FAILURE() << "the dialog stayed open";
                while (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            action(dialog);
            return;
        }
        *waited += timer->interval();
        if (*waited > boundMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected dialog did not open";
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start();
}
