#pragma once
// Program entry: the single-instance guard, the database connection, the main window and
// the event loop, with every exception that escapes shown to the operator.

#include <QApplication>

class TPelicorApplication : public QApplication
{
public:
    TPelicorApplication(int& argc, char** argv);
    // Exceptions thrown by event handlers are shown and the event loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's message to the operator (an unknown exception with an empty message).
void ShowException(const std::exception* error);

// Qt's own dialogs and standard buttons in Russian ("Да", "Нет", "Отмена").
// False when the translation is not installed.
bool LoadRussianTranslation(QApplication& app);

class TMessageFacade;

// The whole program after the application object exists: returns the exit code.
// A second instance shows "Приложение уже запущено!" and returns 0 without a window.
// `messages` replaces the real message boxes (tests); nullptr shows real ones.
int RunProgram(TPelicorApplication& app, TMessageFacade* messages = nullptr);
