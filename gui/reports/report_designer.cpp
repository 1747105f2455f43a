/*
 * Runs the template designer window: a data tree on the left, the page canvas with page tabs in
 * the middle and the properties panel on the right. All three work on one TDesignerDocument built
 * over the report. Tree leaves carry encoded drop items that can be dragged onto the page or
 * activated to insert. Edits go through the document, whose undo stack backs the undo and redo
 * commands. Its Changed and clean signals keep the title and tabs current, and the canvas
 * selection drives the panel. Closing asks before unsaved changes are lost.
 */
#include "gui/reports/report_designer.h"

#include "gui/reports/report_designer_canvas.h"
#include "gui/reports/report_designer_document.h"
#include "gui/reports/report_designer_properties.h"
#include "gui/reports/report_file_dialogs.h"
#include "gui/reports/report_preview.h"
#include "gui/reports/report_window_texts.h"
#include "gui/widgets/paths.h"
#include "model/messages.h"
#include "reports/engine/report.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace T = ReportWindowText;

namespace {

// Group nodes hold nothing at this role, which is how drags and activation tell them apart from
// leaves.
constexpr int kItemRole = Qt::UserRole + 1;   // the encoded drop item of a leaf

// System variables a template can print.
const char* const kSystemVariables[] = {"Date", "Time", "Page#", "TotalPages#", "Line#"};

// Bands offered by the insert menu, in the order they usually stand on a page.
constexpr TBandKind kInsertableBands[] = {
    TBandKind::ReportTitle, TBandKind::PageHeader,  TBandKind::Header,      TBandKind::MasterData,
    TBandKind::DetailData,  TBandKind::SubdetailData, TBandKind::Footer,    TBandKind::GroupHeader,
    TBandKind::GroupFooter, TBandKind::Child,       TBandKind::PageFooter,  TBandKind::ReportSummary};

// The data tree hands its leaves to the page as drop items.
class TDataTree final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only the designer's own drop type is offered for drags from this tree.
    QStringList mimeTypes() const override { return {TDesignerDropItem::MimeType()}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        // Only the first dragged item counts; a node without an encoded item starts no drag.
        if (items.isEmpty() || items.front()->data(0, kItemRole).isNull())
            return nullptr;
        auto* data = new QMimeData;
        const QByteArray encoded = items.front()->data(0, kItemRole).toByteArray();
        data->setData(TDesignerDropItem::MimeType(), encoded);
        // Besides the encoded form, the item's expression is set as plain text, so a drop on an
        // ordinary text field inserts that expression.
        if (const auto item = TDesignerDropItem::Decode(encoded))
            data->setText(item->Expression());
        return data;
    }
};

QTreeWidgetItem* Leaf(QTreeWidgetItem* parent, const TDesignerDropItem& item)
{
    auto* leaf = new QTreeWidgetItem(parent, {item.Name});
    leaf->setData(0, kItemRole, item.Encode());
    leaf->setToolTip(0, item.Expression());
    // Leaves can be dragged but not edited; the group nodes built in BuildTree lack
    // ItemIsDragEnabled.
    leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return leaf;
}

} // namespace

TReportDesignerForm::TReportDesignerForm(TReport& report, const QString& path, QWidget* parent)
    : QDialog(parent), Engine(report), Doc(std::make_unique<TDesignerDocument>(report, path))
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    resize(1200, 800);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* split = new QSplitter(Qt::Horizontal, this);
    Tree = new TDataTree(split);
    Tree->setHeaderLabel(T::DataTree());
    Tree->setDragEnabled(true);
    Tree->setDragDropMode(QAbstractItemView::DragOnly);
    BuildTree();

    auto* middle = new QWidget(split);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    PageTabs = new QTabBar(middle);
    middleLayout->addWidget(PageTabs);
    auto* scroll = new QScrollArea(middle);
    Scroll = scroll;
    // The canvas has no parent until the scroll area takes it with setWidget; the destructor
    // deletes it explicitly.
    Page = new TDesignerCanvas(*Doc);
    scroll->setWidget(Page);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    middleLayout->addWidget(scroll, 1);

    Panel = new TDesignerProperties(*Doc, split);
    split->addWidget(Tree);
    split->addWidget(middle);
    split->addWidget(Panel);
    split->setStretchFactor(1, 1);
    // These are the initial widths of tree, page and panel; only the middle part stretches when
    // the window grows.
    split->setSizes({260, 700, 340});
    // Moving the splitter changes the viewport width, so the fit-to-width zoom (data 0) is
    // recomputed; a fixed zoom is left as it is.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        if (ZoomBox->currentData().toDouble() <= 0.0)
            ApplyZoom();
    });

    BuildMenus(layout);
    layout->addWidget(split, 1);
    StatusLine = new QLabel(this);
    StatusLine->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(StatusLine);

    // The panel always edits whatever the canvas has selected.
    connect(Page, &TDesignerCanvas::SelectionChanged, Panel, &TDesignerProperties::SetElement);
    // A document change may add or rename pages, so the tabs are rebuilt together with the title.
    connect(Doc.get(), &TDesignerDocument::Changed, this, [this] {
        UpdateTitle();
        UpdatePageTabs();
    });
    // cleanChanged follows undo and redo back to or away from the saved state, so the title's
    // modified mark tracks it.
    connect(&Doc->UndoStack(), &QUndoStack::cleanChanged, this, &TReportDesignerForm::UpdateTitle);
    // The index is checked against the current page list, and the page is switched only when it
    // differs, so the canvas is not reset to the page it already shows.
    connect(PageTabs, &QTabBar::currentChanged, this, [this](int index) {
        const auto pages = Doc->Template().Pages();
        if (index >= 0 && index < int(pages.size()) && pages[size_t(index)] != Page->Page())
            Page->SetPage(pages[size_t(index)]);
    });
    // Activating a leaf inserts it as a drop would; group nodes decode to nothing and are ignored.
    connect(Tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const auto drop = TDesignerDropItem::Decode(item->data(0, kItemRole).toByteArray()))
            InsertItem(*drop);
    });
    // This first sync is needed because no signal has fired yet.
    Panel->SetElement(Page->Selection());
    UpdateTitle();
    UpdatePageTabs();
    Page->setFocus();
}

TReportDesignerForm::~TReportDesignerForm()
{
    // The panel and the page refer to the document; they go first.
    delete Panel;
    Panel = nullptr;
    delete Page;
    Page = nullptr;
}

void TReportDesignerForm::BuildTree()
{
    Tree->clear();
    // There is one top node per data set, with each field as a leaf carrying the set's name. Top
    // nodes are named after their set, which InsertBand relies on.
    for (const TReportDataSet* set : Engine.DataSets()) {
        auto* node = new QTreeWidgetItem(Tree, {set->Name()});
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (const QString& field : set->Fields())
            Leaf(node, {TDesignerDropItem::Field, set->Name(), field});
    }
    // Variables are grouped by category under one node; their leaves carry no data set name.
    auto* variables = new QTreeWidgetItem(Tree, {T::VariablesNode()});
    variables->setFlags(Qt::ItemIsEnabled);
    for (const QString& category : Engine.Variables().Categories()) {
        auto* node = new QTreeWidgetItem(variables, {category});
        node->setFlags(Qt::ItemIsEnabled);
        for (const QString& name : Engine.Variables().Names(category))
            Leaf(node, {TDesignerDropItem::Variable, QString(), name});
    }
    auto* system = new QTreeWidgetItem(Tree, {T::SystemVariablesNode()});
    system->setFlags(Qt::ItemIsEnabled);
    for (const char* name : kSystemVariables)
        Leaf(system, {TDesignerDropItem::SystemVariable, QString(), QLatin1String(name)});
    // Variable categories open expanded, while data sets and system variables start collapsed.
    variables->setExpanded(true);
    for (int i = 0; i < variables->childCount(); ++i)
        variables->child(i)->setExpanded(true);
}

void TReportDesignerForm::BuildMenus(QVBoxLayout* layout)
{
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // Two rows, so that no command folds into the "»" menu at a large font: saving, preview,
    // undo and redo above; deleting, inserting and zoom below.
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(tools);
    auto* insertTools = new QToolBar(this);
    insertTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(insertTools);

    // make adds an action with a standard icon and a shortcut. The tool tip is the text without
    // "&" and "...", so "&Save as..." gives "Save as".
    const auto make = [this](QMenu* menu, const QString& text, QStyle::StandardPixmap icon, const QKeySequence& key,
                             auto slot) {
        QAction* a = menu->addAction(style()->standardIcon(icon), text);
        a->setShortcut(key);
        a->setToolTip(QString(text).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = bar->addMenu(T::FileMenu());
    QAction* save = make(file, T::Save(), QStyle::SP_DialogSaveButton, QKeySequence::Save, [this] { Save(); });
    make(file, T::SaveAs(), QStyle::SP_DriveFDIcon, QKeySequence::SaveAs, [this] { SaveAs(); });
    file->addSeparator();
    QAction* preview =
        make(file, T::PreviewCommand(), QStyle::SP_FileDialogContentsView, QKeySequence(Qt::CTRL | Qt::Key_P),
             [this] { Preview(); });
    file->addSeparator();
    make(file, T::Close(), QStyle::SP_DialogCloseButton, QKeySequence(), [this] { reject(); });

    QMenu* edit = bar->addMenu(T::EditMenu());
    QAction* undo = make(edit, T::Undo(), QStyle::SP_ArrowBack, QKeySequence::Undo, [this] { Undo(); });
    QAction* redo = make(edit, T::Redo(), QStyle::SP_ArrowForward, QKeySequence::Redo, [this] { Redo(); });
    edit->addSeparator();
    QAction* remove = make(edit, T::Delete(), QStyle::SP_TrashIcon, QKeySequence(), [this] { DeleteSelection(); });
    // The stack's can-undo and can-redo signals fire only on a change, so the starting state is
    // set here by hand.
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(&Doc->UndoStack(), &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(&Doc->UndoStack(), &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    // The tool tips name the step that undo or redo would act on, after the command name without
    // its "&".
    connect(&Doc->UndoStack(), &QUndoStack::undoTextChanged, undo,
            [undo](const QString& step) { undo->setToolTip(T::Undo().remove(QLatin1Char('&')) + QStringLiteral(": ") + step); });
    connect(&Doc->UndoStack(), &QUndoStack::redoTextChanged, redo,
            [redo](const QString& step) { redo->setToolTip(T::Redo().remove(QLatin1Char('&')) + QStringLiteral(": ") + step); });

    QMenu* insert = bar->addMenu(T::InsertMenu());
    // The insert commands bypass make: they get no icon and no shortcut.
    QAction* memo = insert->addAction(T::InsertMemo(), this, [this] { InsertObject(TViewKind::Memo); });
    QAction* line = insert->addAction(T::InsertLine(), this, [this] { InsertObject(TViewKind::Line); });
    QAction* shape = insert->addAction(T::InsertRectangle(), this, [this] { InsertObject(TViewKind::Shape); });
    QMenu* bands = insert->addMenu(T::InsertBandMenu());
    // kind is captured by value, so each action inserts its own band kind.
    for (TBandKind kind : kInsertableBands)
        connect(bands->addAction(T::BandCaption(int(kind))), &QAction::triggered, this, [this, kind] { InsertBand(kind); });

    // Save, preview, undo and redo go on the upper row. After that, tools points at the lower row
    // for the remaining commands.
    tools->addActions({save, preview});
    tools->addSeparator();
    tools->addActions({undo, redo});
    tools = insertTools;
    tools->addAction(remove);
    tools->addSeparator();
    tools->addActions({memo, line, shape});
    // The bands appear as a drop-down button that shares the menu's actions; InstantPopup opens
    // the menu on any click.
    auto* bandButton = new QToolButton(tools);
    bandButton->setText(QString(T::InsertBandMenu()).remove(QLatin1Char('&')));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bandButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addWidget(bandButton);
    tools->addSeparator();
    ZoomBox = new QComboBox(tools);
    // The first entry follows the window: the whole width of the page is always in view.
    ZoomBox->addItem(QStringLiteral("По ширине"), 0.0);
    // Each fixed level stores its factor as data, so 150 gives 1.5. The fit entry stores 0, which
    // ApplyZoom reads as following the width.
    for (int percent : {50, 75, 100, 150, 200})
        ZoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    ZoomBox->setCurrentIndex(0);
    tools->addWidget(ZoomBox);
    // activated fires only on the operator's choice, not on setCurrentIndex, so choosing the
    // default above does not zoom yet; showEvent does.
    connect(ZoomBox, &QComboBox::activated, this, [this](int) { ApplyZoom(); });

    // Delete acts on the page's selection, never on a text being edited in the panel.
    remove->setShortcut(QKeySequence::Delete);
    // With WidgetShortcut the key works only while the canvas has focus, which is why the action
    // is also added to the page.
    remove->setShortcutContext(Qt::WidgetShortcut);
    Page->addAction(remove);
}

void TReportDesignerForm::ApplyZoom()
{
    const double chosen = ZoomBox->currentData().toDouble();
    // A fixed factor applies directly; with no page, the fit mode falls back to 1.0.
    if (chosen > 0.0 || !Page->Page()) {
        Page->SetZoom(chosen > 0.0 ? chosen : 1.0);
        return;
    }
    // The viewport less the margins around the page and room for the vertical scroll bar.
    const double margins = 2 * 24 + Scroll->verticalScrollBar()->sizeHint().width();
    // The page width in canvas units is the paper width times the grid step.
    const double pageWidth = Page->Page()->PaperWidth() * TDesignerCanvas::GridStep();
    // The zoom is the usable width divided by the page width. A 1000-pixel viewport with a
    // 16-pixel scroll bar leaves 1000 - 64 = 936, so a page 780 units wide is shown at 1.2.
    Page->SetZoom((Scroll->viewport()->width() - margins) / pageWidth);
}

void TReportDesignerForm::showEvent(QShowEvent* event)
{
    // The zoom is applied after the base show so that the viewport already has its shown size.
    QDialog::showEvent(event);
    ApplyZoom();
}

void TReportDesignerForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // ZoomBox is null until BuildMenus has run, and the constructor resizes the window before
    // that.
    if (ZoomBox && ZoomBox->currentData().toDouble() <= 0.0)
        ApplyZoom();
}

void TReportDesignerForm::UpdateTitle()
{
    setWindowTitle(T::DesignerTitle(Doc->FilePath(), Doc->IsModified()));
}

void TReportDesignerForm::UpdatePageTabs()
{
    const auto pages = Doc->Template().Pages();
    // Signals are blocked so that rewriting the tabs does not fire currentChanged and switch the
    // canvas page.
    const QSignalBlocker block(PageTabs);
    // Surplus tabs are removed from the end, existing ones are renamed and missing ones are
    // appended, so tab i always matches page i. Going from 3 pages to 2 removes tab 2 and renames
    // tabs 0 and 1.
    while (PageTabs->count() > int(pages.size()))
        PageTabs->removeTab(PageTabs->count() - 1);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (int(i) < PageTabs->count())
            PageTabs->setTabText(int(i), pages[i]->Name());
        else
            PageTabs->addTab(pages[i]->Name());
        if (pages[i] == Page->Page())
            PageTabs->setCurrentIndex(int(i));
    }
    // With a single page the tab bar is hidden.
    PageTabs->setVisible(pages.size() > 1);
}

TTemplateBand* TReportDesignerForm::TargetBand()
{
    // The selected band comes first, then the page's first band. With no band at all the operator
    // is told, and the callers insert nothing.
    if (TTemplateBand* band = Page->SelectedBand())
        return band;
    if (Page->Page()) {
        const auto bands = Page->Page()->Bands();
        if (!bands.empty())
            return bands.front();
    }
    ShowInformation(T::NeedBand());
    return nullptr;
}

TTemplateBand* TReportDesignerForm::InsertBand(TBandKind kind)
{
    if (!Page->Page())
        return nullptr;
    // A data band takes the data set chosen in the tree, if any.
    QString dataSet;
    // The current tree item is walked up to its top-level node. Only a top node named after a data
    // set gives a name, so a variable or system variable leaves the band without one.
    if (QTreeWidgetItem* item = Tree->currentItem()) {
        QTreeWidgetItem* top = item;
        while (top->parent())
            top = top->parent();
        if (Engine.FindDataSet(top->text(0)))
            dataSet = top->text(0);
    }
    // The band is added through the document and selected at once, so the panel shows it.
    TTemplateBand* band = Doc->AddBand(Page->Page(), kind, dataSet);
    Page->Select(band);
    return band;
}

TTemplateView* TReportDesignerForm::InsertObject(TViewKind kind)
{
    TTemplateBand* band = TargetBand();
    if (!band)
        return nullptr;
    // New objects get the default memo size, with the height clipped to the band's. A line is flat
    // (height 0); a rectangle is twice the memo height if the band allows. With a memo height of 6
    // and a band 10 high, a rectangle gets min(12, 10) = 10.
    QSizeF size(kNewMemoWidth, std::min(kNewMemoHeight, band->Height()));
    if (kind == TViewKind::Line)
        size.setHeight(0);
    else if (kind == TViewKind::Shape)
        size.setHeight(std::min(2 * kNewMemoHeight, band->Height()));
    // FreePlace chooses where in the band an object of that size goes; the new view is then
    // selected on the canvas.
    TTemplateView* view = Doc->AddView(band, kind, QRectF(TDesignerDocument::FreePlace(*band, size), size));
    Page->Select(view);
    return view;
}

TTemplateView* TReportDesignerForm::InsertItem(const TDesignerDropItem& item)
{
    TTemplateBand* band = TargetBand();
    if (!band)
        return nullptr;
    // An activated tree item takes a memo-sized free spot in the target band.
    TTemplateView* view =
        Doc->DropItem(band, item, TDesignerDocument::FreePlace(*band, QSizeF(kNewMemoWidth, kNewMemoHeight)));
    Page->Select(view);
    return view;
}

void TReportDesignerForm::DeleteSelection()
{
    TTemplateElement* selected = Page->Selection();
    // When the page itself is selected, Delete does nothing; only bands and objects are removed.
    if (selected && selected != Page->Page())
        Doc->Remove(selected);
}

void TReportDesignerForm::Undo()
{
    Doc->UndoStack().undo();
}

void TReportDesignerForm::Redo()
{
    Doc->UndoStack().redo();
}

QString TReportDesignerForm::RunSaveDialog()
{
    // The dialog starts at the current file, or in the template folder for a template not yet
    // saved.
    const QString start = Doc->FilePath().isEmpty() ? Paths::TemplateFolder() : Doc->FilePath();
    return ChooseTemplateFileToSave(this, start);
}

bool TReportDesignerForm::Save()
{
    // A new template has no path yet, so saving asks for one.
    if (Doc->FilePath().isEmpty())
        return SaveAs();
    QString error;
    if (!Doc->Save(Doc->FilePath(), &error)) {
        ShowError(error);
        return false;
    }
    StatusLine->setText(T::Saved(Doc->FilePath()));
    return true;
}

bool TReportDesignerForm::SaveAs()
{
    // ChooseSavePath, when set, replaces the dialog. An empty path means the operator cancelled,
    // and nothing is written.
    const QString path = ChooseSavePath ? ChooseSavePath() : RunSaveDialog();
    if (path.isEmpty())
        return false;
    QString error;
    if (!Doc->Save(path, &error)) {
        ShowError(error);
        return false;
    }
    StatusLine->setText(T::Saved(path));
    return true;
}

TPreparedReport TReportDesignerForm::PreparePreview()
{
    // The preview runs the whole report engine over the current template and data, saved or not.
    return Engine.Prepare();
}

void TReportDesignerForm::Preview()
{
    TPreparedReport prepared = PreparePreview();
    // When ShowPreview is set, it receives the prepared report and no window is opened.
    if (ShowPreview) {
        ShowPreview(prepared);
        return;
    }
    // A template not yet saved is named as new in the preview's title.
    const QString name = Doc->FilePath().isEmpty() ? T::NewTemplateName() : QFileInfo(Doc->FilePath()).fileName();
    TReportPreviewForm preview(std::move(prepared), name, this);
    preview.exec();
}

bool TReportDesignerForm::ConfirmClose()
{
    if (!Doc->IsModified())
        return true;
    // Yes closes only if saving succeeded, so a cancelled Save As keeps the window open. No
    // discards the changes; Cancel keeps the window.
    switch (AskQuestion(T::AskSaveChanges(Doc->FilePath()), TMessageButtons::YesNoCancel)) {
    case TMessageAnswer::Yes: return Save();
    case TMessageAnswer::No: return true;
    default: return false;
    }
}

void TReportDesignerForm::reject()
{
    // Escape, the Close command and the window's close button all reach reject, so every way out
    // asks about unsaved changes.
    if (ConfirmClose())
        QDialog::done(QDialog::Rejected);
}
