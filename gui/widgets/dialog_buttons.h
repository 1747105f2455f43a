#pragma once
// The accept and "Отмена" buttons at the foot of the program's small dialogs.

#include <QString>

class QDialog;
class QDialogButtonBox;

// Adds the two buttons to `dialog`, wired to its accept() and reject() (overrides included).
// The accept button is the default one: Enter in any field of the dialog presses it.
QDialogButtonBox* MakeDialogButtons(QDialog* dialog, const QString& acceptText);
