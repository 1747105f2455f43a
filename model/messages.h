#pragma once
// Every message box of the program goes through this facade. The widgets layer
// installs one that shows real message boxes; tests install a scripted one that
// records the texts and gives canned answers. Core code (the link, the evaluation)
// reaches the operator only through it.

#include <QString>

enum class TMessageIcon { Information, Question, Warning, Error };
// YesNoDefaultNo: a question whose "Да" cannot be undone (a deletion); Enter and Escape
// answer "Нет". YesNoCancelDefaultNo: the same with "Отмена", which Escape answers.
enum class TMessageButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, YesNoCancelDefaultNo };
enum class TMessageAnswer { Ok, Cancel, Yes, No };

class TMessageFacade
{
public:
    virtual ~TMessageFacade() = default;
    // Shows `text` with the caption, icon and buttons and returns the operator's answer.
    virtual TMessageAnswer Show(const QString& caption, const QString& text, TMessageIcon icon,
                                TMessageButtons buttons) = 0;
    // A short sound that draws attention (a failed port open).
    virtual void Beep() {}
};

// The facade in use. Without an installed one, messages go to the standard error
// stream and the answer is the first button (Ok or Yes).
TMessageFacade& Messages();
// Installs `facade` (not owned; nullptr restores the default) and returns the previous one.
TMessageFacade* InstallMessageFacade(TMessageFacade* facade);

// The application title, string 2000: the caption of the program's message boxes.
QString ApplicationTitle();

// Shorthands with the application title as caption.
void ShowInformation(const QString& text);
void ShowError(const QString& text);
void ShowWarning(const QString& text);
TMessageAnswer AskQuestion(const QString& text, TMessageButtons buttons = TMessageButtons::YesNo);
