/*
 * Builds the channel-switcher page: one group box holding a single combo box whose only entry, the
 * manual switcher, is shown disabled so it can be seen but not changed.
 */
#include "gui/wizard/pages/switcher_page.h"

#include "model/string_ids.h"
#include "model/string_table.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

TSwitcherPage::TSwitcherPage(TWizardContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    auto* box = new QGroupBox(StringText(StringId::kLabelChannelSwitch), this);
    SwitcherChoice = new QComboBox(box);
    SwitcherChoice->addItem(QStringLiteral("Ручной"));
    SwitcherChoice->setEnabled(false);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(SwitcherChoice);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    // The stretch keeps the group at the top of the page instead of spreading it over the page's
    // height.
    layout->addStretch();
}
