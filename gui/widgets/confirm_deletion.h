#pragma once
// "Удаление...": every list of the program that deletes a record asks this first.

#include <QString>

// Asks "Подтвердите удаление" with "Да" and "Нет", followed by `what` (the record named
// for the operator) when given; "Нет" is the default button. True for "Да".
bool ConfirmDeletion(const QString& what = QString());
