#pragma once
// "Результаты": the evaluation of the process as a tree, with the charts and characteristics
// beside it and the Monte Carlo check under it. A record read from the archive asks for
// what its evaluation lacks before the tree is built; an input of the uncertainty page sends
// the operator back there.

#include "evaluation/result_tree.h"
#include "gui/wizard/pages/wizard_page.h"
#include "gui/wizard/parameter_entry_form.h"

class QPushButton;
class QTreeWidget;
class TAdditionalParametersPage;
class TDeviationPanel;

class TResultsPage : public TWizardPage
{
    Q_OBJECT
public:
    TResultsPage(TWizardContext& context, const TAdditionalParametersPage& additional, QWidget* parent);

    TPageEntry Enter(int stage) override;

    // The additional-parameter entry the page opens (the dialogs unless replaced).
    TAdditionalParameterEntry& ParameterEntry() { return *Entry; }
    void SetParameterEntry(TAdditionalParameterEntry* entry) { Entry = entry ? entry : &OwnEntry; }
    const TResultTree& Results() const { return Tree; }

    QTreeWidget* ResultView() const { return View; }
    TDeviationPanel* Deviation() const { return DeviationPanel; }
    QPushButton* MonteCarlo() const { return MonteCarloButton; }

private:
    void BuildResults();
    void ShowResultTree();
    void MonteCarloClicked();

    const TAdditionalParametersPage& Additional;
    TParameterEntryDialogs OwnEntry;
    TAdditionalParameterEntry* Entry;
    TResultTree Tree;
    QTreeWidget* View;
    TDeviationPanel* DeviationPanel;    // charts and characteristics beside the tree
    QPushButton* MonteCarloButton;      // "Проверка методом Монте-Карло"
};
