#pragma once
// "Состояние процесса": the button "Работа" opens an overview of what the process holds.

#include "gui/wizard/pages/wizard_page.h"

class QPushButton;

class TProcessStatusPage : public TWizardPage
{
    Q_OBJECT
public:
    TProcessStatusPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int) override { return {}; }

    QPushButton* Work() const { return WorkButton; }

private:
    void ShowOverview();

    QPushButton* WorkButton;
};
