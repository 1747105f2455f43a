#pragma once
// Texts typed for the database stay within its code page (Windows-1251). A field guarded
// here drops a character the database cannot hold as it is typed or pasted, and tells the
// operator at the field which character and which field it was; nothing is refused later,
// halfway through a save.

#include <QString>

class QLineEdit;

// Guards `edit`, whose text is stored as `field` ("Зав. номер", "Комментарий", …).
void GuardDatabaseText(QLineEdit* edit, const QString& field);

// What the operator was last told at `edit` (naming the field and the character); empty
// while nothing was dropped.
QString LastDatabaseTextRefusal(const QLineEdit& edit);
