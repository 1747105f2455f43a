#pragma once
// The database keeps texts in the Windows-1251 code page. A character outside it makes the
// engine refuse the whole statement, so texts are checked before anything is stored.

#include <QString>

// The position of the first character of `text` that Windows-1251 cannot hold; -1 when
// every character fits. A character outside the basic plane counts as one at its first half.
int FirstCharacterOutsideWin1251(const QString& text);

// The operator's words for a refused text: names the field and the character.
QString Win1251RefusalText(const QString& field, const QString& text, int position);

// Empty when `text` fits; otherwise the refusal text for `field`.
QString CheckWin1251(const QString& field, const QString& text);
