#include "gui/wizard/pages/results_page.h"

#include "charts/deviation_chart.h"
#include "gui/reports/deviation_panel.h"
#include "gui/wizard/monte_carlo_dialog.h"
#include "gui/wizard/pages/additional_parameters_page.h"
#include "model/calibrator.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

namespace {
constexpr uint8_t kCompleted = 2;
} // namespace

TResultsPage::TResultsPage(TWizardContext& context, const TAdditionalParametersPage& additional, QWidget* parent)
    : TWizardPage(context, parent)
    , Additional(additional)
    , OwnEntry(parent, &context.Database)
    , Entry(&OwnEntry)
{
    View = new QTreeWidget(this);
    View->setHeaderHidden(true);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Verdicts, reasons and budget lines are read whole: the tree takes the page's full width
    // above the chart, and a line longer than that scrolls sideways, never cut short.
    View->header()->setStretchLastSection(false);
    View->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DeviationPanel = new TDeviationPanel(this);
    // The Monte Carlo check of the budgets and characteristics, under the tree.
    MonteCarloButton = NewPageButton(StringText(StringId::kMonteCarloCheck), this);
    MonteCarloButton->setEnabled(false);
    connect(MonteCarloButton, &QPushButton::clicked, this, &TResultsPage::MonteCarloClicked);
    auto* treeSide = new QWidget(this);
    auto* treeLayout = new QVBoxLayout(treeSide);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(View, 1);
    treeLayout->addWidget(MonteCarloButton, 0, Qt::AlignLeft);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(treeSide);
    split->addWidget(DeviationPanel);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

TPageEntry TResultsPage::Enter(int)
{
    TCalibrator& process = Context.Process;
    const bool completed = process.Condition == kCompleted;
    // Everything the evaluation of a new record will lack is asked for before its results,
    // where it belongs; a completed record asks again when the operator wants to change
    // its inputs. Nothing is asked while the results are built.
    if (process.ArchiveSource != 0 && DeviceProfileOf(process.DeviceType).HasResults && process.General.ArchiveKind == 0
        && !process.Channels.empty()) {
        const bool changeAll = completed && Additional.ChangesAll();
        if (!completed || changeAll) {
            std::optional<TWizardQuestion> page;
            if (!Context.Rules.Ask(*Entry, changeAll, page)) {
                View->clear();
                return {true, QString(), TWizardField::None};
            }
            if (page) {
                // an input of the uncertainty page: back there, naming it
                View->clear();
                return {true, page->Why, page->Field};
            }
        }
    }
    BuildResults();
    return {};
}

void TResultsPage::BuildResults()
{
    TCalibrator& process = Context.Process;
    BuildResultTree(Tree, process);
    ShowResultTree();
    // The charts read the results of the same inputs the tree has just settled.
    if (process.ArchiveOpened) {
        auto store = std::make_unique<TChannelDataStore>();
        EvaluateForCharts(process, *store);
        DeviationPanel->ShowResults(process, *store);
    } else {
        DeviationPanel->Clear();
    }
    MonteCarloButton->setEnabled(process.ArchiveOpened);
}

void TResultsPage::MonteCarloClicked()
{
    const TCalibrator& process = Context.Process;
    if (!process.ArchiveOpened)
        return;
    auto store = std::make_unique<TChannelDataStore>();
    EvaluateForCharts(process, *store);
    TMonteCarloDialog dialog(process, *store, this);
    dialog.Start();
    dialog.exec();
}

void TResultsPage::ShowResultTree()
{
    View->clear();
    std::function<void(QTreeWidgetItem*, const TResultTreeNode&)> add = [&add](QTreeWidgetItem* item,
                                                                               const TResultTreeNode& node) {
        for (const TResultTreeNode& child : node.Children)
            add(new QTreeWidgetItem(item, {child.Text}), child);
    };
    auto* root = new QTreeWidgetItem(View, {Tree.Root.Text});
    add(root, Tree.Root);
    if (Tree.Expanded)
        View->expandAll();
}
