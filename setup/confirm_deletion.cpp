/*
 * Asks the operator to confirm a deletion in a Yes/No question box, and returns true only for Yes.
 */
#include "setup/confirm_deletion.h"

#include "model/messages.h"

bool ConfirmDeletion()
{
    return Messages().Show(QStringLiteral("Удаление..."), QStringLiteral("Подтвердите удаление"), TMessageIcon::Question,
                           TMessageButtons::YesNo)
        == TMessageAnswer::Yes;
}
