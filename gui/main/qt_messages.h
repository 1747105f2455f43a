#pragma once
// The message facade that shows real message boxes.

#include "model/messages.h"

class TQtMessages final : public TMessageFacade
{
public:
    TMessageAnswer Show(const QString& caption, const QString& text, TMessageIcon icon,
                        TMessageButtons buttons) override;
    void Beep() override;
};
