#pragma once
// A list of records with its buttons: the grid over a browse query and, beside it or under
// it, the buttons that act on its rows ("Добавить", "Изменить", "Удалить", ...). Every page
// of the setup wizard and every directory shows its records through one; what a button
// does is given by whoever makes the panel.

#include "gui/widgets/record_grid.h"

#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QPushButton;
class TBrowseQuery;

class TRecordListPanel : public QWidget
{
    Q_OBJECT
public:
    enum class TButtons { Beside, Below };

    // The grid shows `columns` of `rows`; `companion` (optional) stands between the grid and
    // the buttons' side, e.g. the parameters of the chosen row.
    TRecordListPanel(TBrowseQuery& rows, std::vector<TGridColumn> columns, TButtons placement,
                     QWidget* parent = nullptr, QWidget* companion = nullptr);

    // A button after the ones added before, calling `action` when clicked.
    QPushButton* AddAction(const QString& text, std::function<void()> action);
    // "Добавить", `editText` ("Изменить" unless said otherwise) and "Удалить".
    void AddEditDelete(std::function<void()> add, std::function<void()> edit, std::function<void()> remove,
                       const QString& editText = QStringLiteral("Изменить"));
    // Space that pushes the buttons added after it to the far end.
    void AddSpace();

    TRecordGrid* Grid() const { return List; }
    // The buttons in the order they were added.
    const std::vector<QPushButton*>& Buttons() const { return ActionButtons; }

private:
    TRecordGrid* List;
    QBoxLayout* ButtonRow;
    std::vector<QPushButton*> ActionButtons;
};
