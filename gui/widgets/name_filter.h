#pragma once
// File-dialog name filters: the string table keeps them as "description|pattern;pattern".

#include <QString>

// Turns a filter of the form "description|pattern" into the form of the Qt file dialogs.
QString QtNameFilter(const QString& barFilter);
