/*
 * Shows a modal busy window while the database runs a long unit of work and keeps the program
 * repainting. The constructor installs a hook that the database calls with a running statement
 * count, and the destructor removes it; the hook captures this, so the object must outlive the
 * work it covers.
 */
#include "gui/widgets/store_progress.h"

#include "db/database.h"

#include <QCoreApplication>
#include <QProgressDialog>

TStoreProgress::TStoreProgress(TDatabase& database, const QString& text, QWidget* parent)
    : Database(database), Dialog(std::make_unique<QProgressDialog>(text, QString(), 0, 0, parent))
{
    Dialog->setWindowModality(Qt::WindowModal);
    Dialog->setMinimumDuration(500);
    Dialog->setCancelButton(nullptr);
    Dialog->setValue(0);
    Database.SetProgressHook([this](int statements) {
        // Only every twentieth count (20, 40, …) processes events, which keeps the cost low.
        if (statements % 20 != 0)
            return;
        Dialog->setValue(0);   // a busy indicator: the number of statements is not known ahead
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

TStoreProgress::~TStoreProgress()
{
    Database.SetProgressHook({});
}
