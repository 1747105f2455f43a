#pragma once
// The reason of an amendment: a change of what an issued protocol shows is stored only with
// the operator's reason. Every window whose action may be refused for the lack of one asks
// it here.

#include "process/record_actions.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Asks a reason (of an amendment, an annulment) under `question`; nothing when the operator
// cancels or gives none.
std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question);

// Asks the reason under `refusal` (what the action was refused with); nothing when the
// operator cancels or gives none.
std::optional<QString> AskAmendReason(QWidget* parent, const QString& title, const QString& refusal);

// Runs a record action; when it is refused because issued protocols name the record (a
// standard), asks the reason and runs it again with it.
TRecordOutcome StoreAmending(QWidget* parent, const std::function<TRecordOutcome(const QString& reason)>& store);
