/*
 * Builds the deletion question, with the record's name on a second line when one is given; true
 * only when the answer is "Да".
 */
#include "gui/widgets/confirm_deletion.h"

#include "model/messages.h"

bool ConfirmDeletion(const QString& what)
{
    QString text = QStringLiteral("Подтвердите удаление");
    if (!what.isEmpty())
        text += QLatin1Char('\n') + what;
    return Messages().Show(QStringLiteral("Удаление..."), text, TMessageIcon::Question, TMessageButtons::YesNoDefaultNo)
        == TMessageAnswer::Yes;
}
