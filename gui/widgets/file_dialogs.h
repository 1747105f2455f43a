#pragma once
// The program's file dialogs: Qt's own dialog on every desktop, in Russian (type names,
// sizes), the names whole, each kind of file opening in the folder last used for it.

#include <QString>

class QFileDialog;

// The kinds of file whose folders are remembered apart.
enum class TFileKind {
    Database,
    Template,
    Report,     // PDF, CSV, text and prepared reports
    Chart,      // the deviation chart saved as a picture
};

// The folder a dialog for this kind opens in: the one last used for it while it exists,
// else the user's documents folder, else the home folder. Never the program's folders.
QString StartFolder(TFileKind kind);
// Remembers the folder of `chosenFile` for its kind in the settings file.
void RememberFolder(TFileKind kind, const QString& chosenFile);

// Makes `dialog` Qt's own dialog in detail view: folders are "Папка", files "Файл FR3",
// sizes in байт/КБ/МБ, dates dd.MM.yyyy hh:mm; the name column as wide as the longest name; a tooltip with the
// whole name and, for a template, the processes it is made for.
void PrepareFileDialog(QFileDialog& dialog);

// Runs a prepared dialog: the chosen file, its folder remembered for `kind`; empty when
// the operator cancelled.
QString RunFileDialog(QFileDialog& dialog, TFileKind kind);
