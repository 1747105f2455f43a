/*
 * Gives the program's file dialogs Russian column texts and remembers a folder for each kind of
 * file. PrepareFileDialog switches a dialog to Qt's own widget, puts TRussianFileModel over its
 * QFileSystemModel, and sizes the dialog. StartFolder picks the folder to open in. RunFileDialog
 * runs the dialog and, through RememberFolder, stores the folder of the chosen file under a
 * settings key for its kind.
 */
#include "gui/widgets/file_dialogs.h"

#include "model/settings_file.h"
#include "model/string_table.h"
#include "reports/template_scope.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>

namespace {

constexpr int kTypeFolder = 1600;
constexpr int kTypeFile = 1601;
constexpr int kUnitBytes = 1602;
constexpr int kUnitKilobytes = 1603;
constexpr int kUnitMegabytes = 1604;
constexpr int kUnitGigabytes = 1605;
constexpr int kFmtTemplateScope = 1606;

// The columns of Qt's file model.
enum { kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

// Each kind has its own settings key, so choosing a template does not move the folder remembered
// for reports.
QString KindKey(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Database: return QStringLiteral("Database");
    case TFileKind::Template: return QStringLiteral("Template");
    case TFileKind::Report: return QStringLiteral("Report");
    case TFileKind::Chart: return QStringLiteral("Chart");
    }
    return QString();
}

QString SizeText(qint64 bytes)
{
    // The Russian locale makes the decimal separator a comma whatever the system locale.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(bytes).arg(StringText(kUnitBytes));
    double value = double(bytes) / 1024.0;
    int unit = kUnitKilobytes;
    // Example: 5000000 bytes is 4882.8 KB, then 4.77 MB; below 10 one decimal is kept, giving
    // "4,8". Units stop at gigabytes, so larger sizes show as thousands of GB.
    while (value >= 1024.0 && unit < kUnitGigabytes) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(russian.toString(value, 'f', value < 10.0 ? 1 : 0), StringText(unit));
}

// Qt's file model as the operator reads it: its own texts for types and sizes come from
// the system language, which on a laboratory computer need not be Russian.
class TRussianFileModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The proxy has the same rows and columns as its source, so mapToSource only changes which
        // model the index belongs to.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (role == Qt::DisplayRole && index.column() == kTypeColumn) {
            if (info.isDir())
                return StringText(kTypeFolder);
            const QString suffix = info.suffix().toUpper();
            return suffix.isEmpty() ? StringText(kTypeFile) : StringText(kTypeFile) + QLatin1Char(' ') + suffix;
        }
        if (role == Qt::DisplayRole && index.column() == kSizeColumn)
            return info.isDir() ? QString() : SizeText(info.size());
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            return info.lastModified().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        if (role == Qt::ToolTipRole && index.column() == kNameColumn) {
            QString tip = info.fileName();
            // A ".fr3" file, in any letter case, gets its declared scope added to the tooltip; a
            // template with no declared scope shows only its name.
            if (info.isFile() && info.suffix().compare(QStringLiteral("fr3"), Qt::CaseInsensitive) == 0) {
                const TTemplateScope scope = TemplateScopeOfFile(info.filePath());
                if (scope.Declared())
                    tip += QLatin1Char('\n') + StringFormat(kFmtTemplateScope, {scope.Description()});
            }
            return tip;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QString StartFolder(TFileKind kind)
{
    const std::unique_ptr<QSettings> settings = OpenSettingsFile();
    const QString last = settings->value(SettingNames::LastFolder + QLatin1Char('/') + KindKey(kind)).toString();
    // A remembered folder that has since been removed or renamed is passed over.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFolder(TFileKind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    const std::unique_ptr<QSettings> settings = OpenSettingsFile();
    // Only the chosen file's folder is stored, as an absolute path.
    settings->setValue(SettingNames::LastFolder + QLatin1Char('/') + KindKey(kind), QFileInfo(chosenFile).absolutePath());
}

void PrepareFileDialog(QFileDialog& dialog)
{
    // The desktop's own dialog would speak the desktop's language and forget the folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    // The proxy is a child of the dialog, so it is deleted together with the dialog.
    dialog.setProxyModel(new TRussianFileModel(&dialog));
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // The tree view is looked up by the object name Qt's dialog gives it; when either object is
    // not found, only the automatic width of the name column is lost.
    if (files && view) {
        // Template names are long ("Индивидуальная характеристика ..."): the name column
        // takes the width of the longest one each time a folder is read.
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
            view->resizeColumnToContents(kNameColumn);
        });
    }
    // Wide enough for the name, size, type and date columns of a folder.
    dialog.resize(dialog.sizeHint().expandedTo(
        QSize(dialog.fontMetrics().averageCharWidth() * 120, dialog.fontMetrics().height() * 28)));
}

QString RunFileDialog(QFileDialog& dialog, TFileKind kind)
{
    // A cancelled dialog, or one with no selection, returns an empty string and leaves the
    // remembered folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    RememberFolder(kind, chosen);
    return chosen;
}
