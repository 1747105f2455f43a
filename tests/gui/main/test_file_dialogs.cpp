// The program's file dialogs: Russian type names and sizes whatever the system language,
// template names whole with their kind in the tooltip, and each kind of file opening in
// the folder last used for it, never in the program's own folders.
#include "gui/widgets/file_dialogs.h"
#include "support/gui_env.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(FileDialogs, EachKindOfFileOpensWhereItWasLastChosen)
{
    TIsolatedUser user;
    // Nothing remembered: the documents folder when there is one, else the home folder.
    const QString first = StartFolder(TFileKind::Report);
    EXPECT_TRUE(QFileInfo(first).isDir()) << first.toStdString();
    EXPECT_NE(first, QDir::currentPath());

    const QString reports = user.Folder.File(QStringLiteral("Протоколы"));
    const QString charts = user.Folder.File(QStringLiteral("Графики"));
    ASSERT_TRUE(QDir().mkpath(reports) && QDir().mkpath(charts));
    RememberFolder(TFileKind::Report, reports + QStringLiteral("/Протокол 12.pdf"));
    RememberFolder(TFileKind::Chart, charts + QStringLiteral("/график.png"));
    EXPECT_EQ(StartFolder(TFileKind::Report), reports);
    EXPECT_EQ(StartFolder(TFileKind::Chart), charts);
    EXPECT_EQ(StartFolder(TFileKind::Database), first);

    // A folder removed since is not offered.
    ASSERT_TRUE(QDir(charts).removeRecursively());
    EXPECT_EQ(StartFolder(TFileKind::Chart), first);

    // Running the dialog remembers the chosen file's folder.
    QFileDialog dialog(nullptr, QString(), reports);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    PrepareFileDialog(dialog);
    const QString chosen = user.Folder.File(QStringLiteral("Экспорт.csv"));
    WhenModal<QFileDialog>([&chosen](QFileDialog* shown) {
        // The operator types the whole name into the dialog's name field.
        shown->setDirectory(QFileInfo(chosen).absolutePath());
        if (auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(chosen).fileName());
        static_cast<QDialog*>(shown)->done(QDialog::Accepted);   // as "Сохранить" ends it
    });
    EXPECT_EQ(RunFileDialog(dialog, TFileKind::Chart), chosen);
    EXPECT_EQ(StartFolder(TFileKind::Chart), user.Folder.Path());
}

TEST(FileDialogs, TypesAndSizesAreRussianAndTemplateNamesWhole)
{
    TIsolatedUser user;
    const QString folder = user.Folder.File(QStringLiteral("Шаблоны"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Старые")));
    const QString name = QStringLiteral("Протокол ТС ГОСТ 6651-2009.fr3");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELICOR_SOURCE_DIR "/templates/") + name, folder + QLatin1Char('/') + name));
    QFile small(folder + QStringLiteral("/заметка.txt"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(100, 'x'));
    small.close();

    QFileDialog dialog(nullptr, QString(), folder);
    PrepareFileDialog(dialog);
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
    dialog.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    QApplication::processEvents();

    QAbstractProxyModel* shown = dialog.proxyModel();
    ASSERT_NE(shown, nullptr);
    const auto row = [&](const QString& file, int column, int role = Qt::DisplayRole) {
        return shown->mapFromSource(files->index(folder + QLatin1Char('/') + file, column)).data(role).toString();
    };
    EXPECT_EQ(row(QStringLiteral("Старые"), 2), QStringLiteral("Папка"));
    EXPECT_EQ(row(name, 2), QStringLiteral("Файл FR3"));
    EXPECT_EQ(row(QStringLiteral("заметка.txt"), 1), QStringLiteral("100 байт"));
    EXPECT_TRUE(row(name, 1).endsWith(QStringLiteral(" КБ"))) << row(name, 1).toStdString();
    // Dates as every date of the program, not in the system's language.
    EXPECT_EQ(row(QStringLiteral("заметка.txt"), 3),
              QFileInfo(folder + QStringLiteral("/заметка.txt")).lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    // The tooltip names the template whole and the processes it is made for.
    const QString tip = row(name, 0, Qt::ToolTipRole);
    EXPECT_TRUE(tip.startsWith(name)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Для процессов: "))) << tip.toStdString();
    // The name column is as wide as the longest name.
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(name)) << view->columnWidth(0);
    dialog.hide();
}

} // namespace
