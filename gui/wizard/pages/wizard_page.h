#pragma once
// What every page of the setup wizard "Конфигурация" answers to. The wizard's frame steps
// between the pages and asks them: enter (show what is stored or proposed), leave (check
// what was entered, take it over and store it, or say what is wrong) and refresh (a record
// action stored a change that the page lists or offers). A page owns its widgets; tests
// reach them through the page's accessors.

#include "process/record_actions.h"
#include "process/wizard_rules.h"

#include <QString>
#include <QWidget>

class QPushButton;
class TCalibrator;
class TDatabase;

// What the pages share: the process they show, the stores, the record actions that write
// (their notices come back to every page as Refresh) and the wizard's rules.
struct TWizardContext {
    TCalibrator& Process;
    TDatabase& Database;
    TRecordActions& Records;
    TChangeNotices& Notices;
    TWizardRules& Rules;
    const TProposal& Proposal;      // what the previous process suggests, settled on opening
};

// The outcome of leaving a page: passed, or a failed check the frame asks about (the
// question, the status line for "correct it", the field to focus).
struct TPageLeave {
    bool Passed = true;
    QString Question;
    QString Status;
    QWidget* Field = nullptr;

    static TPageLeave Refused(int questionId, int statusId, QWidget* field);
    static TPageLeave Refused(const QString& question, const QString& status, QWidget* field)
    {
        return {false, question, status, field};
    }
};

// What entering a page found: shown, or the page sends the operator back one step (its
// inputs were not given), saying why and naming the field to focus there.
struct TPageEntry {
    bool SendsBack = false;
    QString Why;
    TWizardField Focus = TWizardField::None;
};

class TWizardPage : public QWidget
{
    Q_OBJECT
public:
    TWizardPage(TWizardContext& context, QWidget* parent) : QWidget(parent), Context(context) {}

    // The page is shown for `stage` (6 for an ordinary process).
    virtual TPageEntry Enter(int stage) = 0;
    // The page is left: check, take over, store. A refusal is the frame's to ask about; "Нет"
    // to its question lets the operator move on without the rest of the page.
    virtual TPageLeave Leave() { return {}; }
    // A record action stored `change`: the lists and choices that show such records follow.
    virtual void Refresh(const TRecordChange&) {}
    // The field of this page a check names, if it is one of this page's.
    virtual QWidget* FieldWidget(TWizardField) const { return nullptr; }

protected:
    TWizardContext& Context;
};

// A button of a page: Enter in a field of the wizard never presses it.
QPushButton* NewPageButton(const QString& text, QWidget* parent);
// What a record button tells the operator: a record action that failed, or a record that
// could not be read for its editor.
void ReportRecordOutcome(const TRecordOutcome& outcome);
void ReportUnreadRecord();
