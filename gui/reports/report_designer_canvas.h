#pragma once
// The designer's page: a report page drawn to scale with its margins, its bands (each
// with a caption strip above it) and their objects. Objects and bands are selected with
// the mouse or Tab, moved by dragging or with the arrow keys (1 mm a step, Ctrl: 0.1 mm),
// resized by their handles or with Shift and the arrow keys; fields and variables dropped
// from the data tree become memos on the band under the mouse.

#include "reports/engine/template_model.h"

#include <QPointer>
#include <QWidget>

class TDesignerDocument;

class TDesignerCanvas : public QWidget
{
    Q_OBJECT
public:
    TDesignerCanvas(TDesignerDocument& document, QWidget* parent = nullptr);

    void SetPage(TTemplatePage* page);
    TTemplatePage* Page() const { return CurrentPage; }
    // Screen pixels per template pixel.
    double Zoom() const { return Factor; }
    void SetZoom(double factor);

    // The selected object, band or (nothing else selected) the page.
    TTemplateElement* Selection() const;
    void Select(TTemplateElement* element);
    // The band of the selection: the band itself or the band an object sits on.
    TTemplateBand* SelectedBand() const;

    // Geometry of the page on screen (widget coordinates).
    QPointF ToScreen(const QPointF& pagePoint) const;
    QPointF ToPage(const QPointF& screenPoint) const;
    // A band's or object's rectangle in page px (from the paper's corner).
    QRectF BandRect(const TTemplateBand& band) const;
    QRectF ViewRect(const TTemplateView& view) const;
    // The band whose area holds the point (page px), or null.
    TTemplateBand* BandAt(const QPointF& pagePoint) const;

    QSize sizeHint() const override;

    // Grid of mouse and keyboard moves, px (1 mm).
    static double GridStep();

Q_SIGNALS:
    void SelectionChanged(TTemplateElement* element);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class TDrag { None, MoveView, ResizeView, MoveBand, ResizeBand };
    struct THit {
        TTemplateElement* Element = nullptr;
        TDrag Drag = TDrag::None;
        int Handle = -1;   // 0..7 clockwise from the top-left corner
    };

    THit HitTest(const QPointF& screen) const;
    std::vector<QRectF> Handles(const QRectF& screenRect, bool line) const;
    QRectF ScreenRect(const QRectF& pageRect) const;
    QSizeF PageSizePx() const;
    void UpdateGeometry();
    void DocumentChanged();
    void CommitDrag();
    void KeyMove(int dx, int dy, bool resize, double step);
    std::vector<TTemplateElement*> SelectableOrder() const;

    TDesignerDocument& Document;
    TTemplatePage* CurrentPage = nullptr;
    TTemplateElement* Selected = nullptr;
    double Factor = 1.0;

    TDrag Dragging = TDrag::None;
    int DragHandle = -1;
    QPointF DragStart;       // page px
    QRectF DragOrigin;       // page px: the element's rectangle when the drag began
    QRectF DragRect;         // page px: where it is now
    bool DragMoved = false;
};
