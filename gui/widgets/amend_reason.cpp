#include "gui/widgets/amend_reason.h"

#include "model/string_table.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>

namespace {
constexpr int kAmendReason = 1437;   // the question under the refusal
}

std::optional<QString> AskAmendReason(QWidget* parent, const QString& title, const QString& refusal)
{
    bool given = false;
    const QString reason = QInputDialog::getText(parent, title, refusal + QStringLiteral("\n\n") + StringText(kAmendReason),
                                                 QLineEdit::Normal, QString(), &given);
    if (!given || reason.trimmed().isEmpty())
        return std::nullopt;
    return reason.trimmed();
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
