/*
 * Builds a panel with a record grid, an optional companion widget beside it, and a row of action
 * buttons either to the right of both or under them. The button row always runs across the outer
 * layout's direction, and AddAction and AddSpace read that direction back to decide whether the
 * trailing stretch added in the constructor must stay last. The panel owns every button it
 * creates, and the Buttons() list keeps them in the order they were added.
 */
#include "gui/widgets/record_list_panel.h"

#include <QBoxLayout>
#include <QPushButton>

TRecordListPanel::TRecordListPanel(TBrowseQuery& rows, std::vector<TGridColumn> columns, TButtons placement,
                                   QWidget* parent, QWidget* companion)
    : QWidget(parent)
    , List(new TRecordGrid(this))
{
    // The grid is bound to the query before it is laid out, so it already has its model when the
    // layouts first size it.
    List->Bind(rows, std::move(columns));
    const bool beside = placement == TButtons::Beside;
    // Beside lays the list and the buttons out left to right, so the buttons form a column; Below
    // stacks them, so the buttons form a row.
    auto* layout = new QBoxLayout(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(List, 1);
    if (companion) {
        companion->setParent(this);
        // The grid and the companion both get stretch factor 1, so they share the width equally.
        listRow->addWidget(companion, 1);
    }
    layout->addLayout(listRow, 1);
    ButtonRow = new QBoxLayout(beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout->addLayout(ButtonRow);
    if (beside)
        ButtonRow->addStretch();   // the buttons stand at the top, beside the first rows
}

QPushButton* TRecordListPanel::AddAction(const QString& text, std::function<void()> action)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    // Beside the list, the closing stretch stays last.
    const bool beside = ButtonRow->direction() == QBoxLayout::TopToBottom;
    // In a column the constructor's stretch is the last item, so inserting at count() - 1 keeps it
    // last; with two buttons and the stretch, count() is 3 and the new button goes to index 2.
    ButtonRow->insertWidget(beside ? ButtonRow->count() - 1 : ButtonRow->count(), button);
    ActionButtons.push_back(button);
    return button;
}

void TRecordListPanel::AddEditDelete(std::function<void()> add, std::function<void()> edit,
                                     std::function<void()> remove, const QString& editText)
{
    AddAction(QStringLiteral("Добавить"), std::move(add));
    AddAction(editText, std::move(edit));
    AddAction(QStringLiteral("Удалить"), std::move(remove));
}

void TRecordListPanel::AddSpace()
{
    const bool beside = ButtonRow->direction() == QBoxLayout::TopToBottom;
    // The new stretch goes before the closing one, so buttons added later follow it while the
    // closing stretch stays last.
    ButtonRow->insertStretch(beside ? ButtonRow->count() - 1 : ButtonRow->count());
}
