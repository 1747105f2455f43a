/*
 * Stands in for the program's message facade in tests. It logs every call and answers from a queue
 * of scripted answers.
 */
#pragma once
// A message facade for tests: records every message and answers from a script.

#include "model/messages.h"

#include <QStringList>
#include <deque>

class TScriptedMessages final : public TMessageFacade
{
public:
    struct Shown {
        QString Caption;
        QString Text;
        TMessageIcon Icon;
        TMessageButtons Buttons;
    };

    // Installs itself on construction and reinstalls the previous facade on destruction, so nested
    // instances must end in reverse order.
    TScriptedMessages() { Previous = InstallMessageFacade(this); }
    ~TScriptedMessages() override { InstallMessageFacade(Previous); }

    // Answers given in order; when the script runs out the first button is answered.
    void Answer(TMessageAnswer answer) { Script.push_back(answer); }

    TMessageAnswer Show(const QString& caption, const QString& text, TMessageIcon icon,
                        TMessageButtons buttons) override
    {
        Log.push_back({caption, text, icon, buttons});
        if (!Script.empty()) {
            const TMessageAnswer a = Script.front();
            Script.pop_front();
            return a;
        }
        // With an empty script, any yes/no button set is answered Yes and anything else Ok.
        return buttons == TMessageButtons::YesNo || buttons == TMessageButtons::YesNoCancel
                    || buttons == TMessageButtons::YesNoDefaultNo || buttons == TMessageButtons::YesNoCancelDefaultNo
                 ? TMessageAnswer::Yes
                 : TMessageAnswer::Ok;
    }
    void Beep() override { ++Beeps; }

    QStringList Texts() const
    {
        QStringList t;
        for (const Shown& s : Log)
            t << s.Text;
        return t;
    }
    // Empties only the log; the script and the beep count stay.
    void Clear() { Log.clear(); }

    std::vector<Shown> Log;
    std::deque<TMessageAnswer> Script;
    int Beeps = 0;

private:
    TMessageFacade* Previous = nullptr;
};
