/*
 * Runs an action that may need an operator's reason and, when it is refused for lack of one, asks
 * for the reason and runs it again. StoreAmending first calls the store callback with an empty
 * reason. Only a refusal whose ReasonNeededFor is not empty goes on to AskAmendReason, which adds
 * a string-table question under the refusal message and opens AskReason's input dialog. A typed
 * reason leads to a second store call, whose outcome is returned in place of the first.
 */
#include "gui/widgets/amend_reason.h"

#include "model/string_table.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace {
constexpr int kAmendReason = 1437;   // the question under the refusal
}

std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(question);
    dialog.setTextEchoMode(QLineEdit::Normal);
    // A refusal naming several protocols is a long line: it wraps within half the screen
    // rather than pushing the buttons off it.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setWordWrap(true);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog.setMaximumWidth(screen->availableGeometry().width() / 2);
    // A reason made only of spaces counts as none; the text returned is trimmed, so "  typo " is
    // stored as "typo".
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().trimmed().isEmpty())
        return std::nullopt;
    return dialog.textValue().trimmed();
}

std::optional<QString> AskAmendReason(QWidget* parent, const QString& title, const QString& refusal)
{
    return AskReason(parent, title, refusal + QStringLiteral("\n\n") + StringText(kAmendReason));
}

TRecordOutcome StoreAmending(QWidget* parent, const std::function<TRecordOutcome(const QString& reason)>& store)
{
    TRecordOutcome outcome = store(QString());
    if (!outcome && !outcome.ReasonNeededFor.isEmpty()) {
        if (const std::optional<QString> reason =
                AskAmendReason(parent, parent ? parent->windowTitle() : QString(), outcome.Message()))
            outcome = store(*reason);
    }
    return outcome;
}
