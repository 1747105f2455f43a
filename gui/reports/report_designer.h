#pragma once
// The template designer: the data tree (the registered data sets with their declared
// fields, the report variables by category, the system variables), the page with its
// bands and objects, and the property panel. Bands and objects are added, moved,
// resized and deleted with the mouse or the keyboard; a field or variable dragged onto
// a band becomes a memo printing it. Every change can be undone. Templates are saved
// through the engine's writer, which keeps everything of the file that was not edited.

#include "reports/engine/prepared_report.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDesignerCanvas;
class TDesignerDocument;
class TDesignerProperties;
class TReport;
struct TDesignerDropItem;

class TReportDesignerForm : public QDialog
{
    Q_OBJECT
public:
    // Edits the template `report` holds; `path` is its file (empty for a new template).
    TReportDesignerForm(TReport& report, const QString& path, QWidget* parent = nullptr);
    ~TReportDesignerForm() override;

    TDesignerDocument& Document() { return *Doc; }
    TDesignerCanvas& Canvas() { return *Page; }
    TDesignerProperties& Properties() { return *Panel; }
    QTreeWidget& DataTree() { return *Tree; }

    // Commands of the menus and the tool bar.
    bool Save();
    bool SaveAs();
    void Preview();
    void Undo();
    void Redo();
    void DeleteSelection();
    TTemplateBand* InsertBand(TBandKind kind);
    TTemplateView* InsertObject(TViewKind kind);
    // A memo for a data tree item (a leaf) on the selected band, as a drop would make.
    TTemplateView* InsertItem(const TDesignerDropItem& item);

    // The report laid out over the program's data with the template as it is now.
    TPreparedReport PreparePreview();

    // Replace the dialogs (tests): the file to save as (empty: cancelled), and what
    // is done with a prepared preview.
    std::function<QString()> ChooseSavePath;
    std::function<void(TPreparedReport&)> ShowPreview;

    // Applies the zoom box: a percentage, or the page's width fitted into the window.
    void ApplyZoom();

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildTree();
    void BuildMenus(class QVBoxLayout* layout);
    void UpdateTitle();
    void UpdatePageTabs();
    bool ConfirmClose();
    QString RunSaveDialog();
    TTemplateBand* TargetBand();

    TReport& Engine;
    std::unique_ptr<TDesignerDocument> Doc;
    QTreeWidget* Tree = nullptr;
    TDesignerCanvas* Page = nullptr;
    TDesignerProperties* Panel = nullptr;
    QTabBar* PageTabs = nullptr;
    QComboBox* ZoomBox = nullptr;
    class QScrollArea* Scroll = nullptr;
    QLabel* StatusLine = nullptr;
};
