#pragma once
// The windows of the process list that show what is kept about a process: the history of its
// stored changes ("История изменений") and its issued protocols ("Выданные протоколы").

#include "db/history_store.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;
class TDatabase;

// Time, who, action, field, old → new, reason; filtered by action.
class THistoryWindow : public QDialog
{
    Q_OBJECT
public:
    THistoryWindow(TDatabase& database, TRowId partyId, const QString& processName, QWidget* parent = nullptr);
    // False when the history could not be read (the window then shows nothing).
    bool Loaded() const { return Read; }
    QTableWidget* Table() const { return Grid; }
    QComboBox* ActionFilter() const { return Filter; }

private:
    void Fill();

    std::vector<THistoryRow> Rows;
    QTableWidget* Grid;
    QComboBox* Filter;
    bool Read = false;
};

// Number, date, who, replaced by; the stored PDF opened in the desktop's viewer.
class TIssuedProtocolsWindow : public QDialog
{
    Q_OBJECT
public:
    TIssuedProtocolsWindow(TDatabase& database, TRowId partyId, const QString& processName, QWidget* parent = nullptr);
    bool Loaded() const { return Read; }
    QTableWidget* Table() const { return Grid; }
    // Writes the PDF of the chosen protocol, as issued, to a file of its own and opens it;
    // the file's path, empty when nothing was written.
    QString OpenChosen();
    // What opens a written file; the desktop's viewer unless set. False when it could not.
    using TOpener = std::function<bool(const QString& path)>;
    void SetOpener(TOpener opener) { Opener = std::move(opener); }
    QPushButton* OpenButton() const { return Open; }

private:
    TDatabase& Database;
    TOpener Opener;
    QPushButton* Open = nullptr;
    std::vector<TIssuedProtocol> Protocols;
    QTableWidget* Grid;
    bool Read = false;
};
