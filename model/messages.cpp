/*
 * Routes every message box through one replaceable facade. Messages() returns the installed
 * facade, or a console fallback when none is installed. The Show* and AskQuestion helpers all use
 * the application title as caption. InstallMessageFacade swaps the pointer and returns the old
 * one, so a caller can restore it.
 */
#include "model/messages.h"

#include "model/string_ids.h"
#include "model/string_table.h"

#include <cstdio>

namespace {

class TConsoleMessages final : public TMessageFacade
{
public:
    TMessageAnswer Show(const QString& caption, const QString& text, TMessageIcon,
                        TMessageButtons buttons) override
    {
        // The icon is ignored, and Beep keeps the base class's empty body.
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        // The plain question buttons answer Yes, the DefaultNo variants answer No, and Ok and
        // OkCancel answer Ok.
        switch (buttons) {
        case TMessageButtons::YesNo:
        case TMessageButtons::YesNoCancel: return TMessageAnswer::Yes;
        case TMessageButtons::YesNoDefaultNo:
        case TMessageButtons::YesNoCancelDefaultNo: return TMessageAnswer::No;
        default: return TMessageAnswer::Ok;
        }
    }
};

TConsoleMessages gConsole;
TMessageFacade* gFacade = nullptr;

} // namespace

TMessageFacade& Messages()
{
    // A null installed pointer, including after installing nullptr, falls back to the console
    // facade.
    return gFacade ? *gFacade : gConsole;
}

TMessageFacade* InstallMessageFacade(TMessageFacade* facade)
{
    TMessageFacade* previous = gFacade;
    gFacade = facade;
    return previous;
}

QString ApplicationTitle()
{
    return StringText(StringId::kApplicationTitle);
}

void ShowInformation(const QString& text)
{
    Messages().Show(ApplicationTitle(), text, TMessageIcon::Information, TMessageButtons::Ok);
}

void ShowError(const QString& text)
{
    Messages().Show(ApplicationTitle(), text, TMessageIcon::Error, TMessageButtons::Ok);
}

void ShowWarning(const QString& text)
{
    Messages().Show(ApplicationTitle(), text, TMessageIcon::Warning, TMessageButtons::Ok);
}

TMessageAnswer AskQuestion(const QString& text, TMessageButtons buttons)
{
    return Messages().Show(ApplicationTitle(), text, TMessageIcon::Question, buttons);
}
