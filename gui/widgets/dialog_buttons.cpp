/*
 * Builds the button pair for a dialog and wires it to accept and reject.
 */
#include "gui/widgets/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* MakeDialogButtons(QDialog* dialog, const QString& acceptText)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    QPushButton* reject = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    accept->setDefault(true);
    // With autoDefault off, the cancel button does not become the default when it takes focus, so
    // Enter keeps pressing the accept button.
    reject->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
