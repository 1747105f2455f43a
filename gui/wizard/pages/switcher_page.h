#pragma once
// "Коммутатор каналов": the channel switcher; only the manual one is known.

#include "gui/wizard/pages/wizard_page.h"

class QComboBox;

class TSwitcherPage : public TWizardPage
{
    Q_OBJECT
public:
    TSwitcherPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int) override { return {}; }

    QComboBox* Switcher() const { return SwitcherChoice; }

private:
    QComboBox* SwitcherChoice;
};
