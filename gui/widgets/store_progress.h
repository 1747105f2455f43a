#pragma once
// Keeps the window painted while a long unit of work stores: a progress window with the
// process number appears after a moment, and events are handled between statements, except
// the operator's input (a click must not start a second action inside the unit).

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;
class TDatabase;

class TStoreProgress
{
public:
    TStoreProgress(TDatabase& database, const QString& text, QWidget* parent);
    ~TStoreProgress();
    TStoreProgress(const TStoreProgress&) = delete;
    TStoreProgress& operator=(const TStoreProgress&) = delete;

private:
    TDatabase& Database;
    std::unique_ptr<QProgressDialog> Dialog;
};
