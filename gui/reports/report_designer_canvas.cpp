/*
 * Draws one template page at a zoom factor and turns mouse, keyboard and drag-and-drop input into
 * edits of the designer document. Page coordinates are pixels at kPxPerMm per millimetre, and
 * ToScreen and ToPage convert them using the zoom factor and a fixed margin. Bands are placed from
 * the page margins plus their own Top, and objects sit relative to their band. A press hit-tests
 * and selects, moves only update DragRect as a preview, and the release commits that rectangle
 * through the document as one undoable step. The document's Changed signal drops a page or
 * selection that no longer exists and resizes the widget.
 */
#include "gui/reports/report_designer_canvas.h"

#include "gui/reports/report_designer_document.h"
#include "gui/reports/report_window_texts.h"
#include "reports/engine/prepared_report.h"
#include "reports/engine/render.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kScreenMargin = 24;   // around the page, screen px
constexpr double kCaptionHeight = 15;  // band caption strip, screen px
constexpr double kHandleSize = 7;      // screen px
constexpr double kEdgeGrip = 3;        // how near a band's bottom edge grips it, screen px

// Handle indices run clockwise from the top-left, as Handles builds them: 0 top-left, 1 top, 2
// top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left. These tests tell which
// edges a handle drags.
bool MovesLeft(int h) { return h == 0 || h == 6 || h == 7; }
bool MovesRight(int h) { return h == 2 || h == 3 || h == 4; }
bool MovesTop(int h) { return h == 0 || h == 1 || h == 2; }
bool MovesBottom(int h) { return h == 4 || h == 5 || h == 6; }

// Rounds to the nearest multiple of the grid step, not to an absolute grid line. With a step of 4,
// 9 becomes 8 and 10 becomes 12, because std::round rounds halves away from zero.
double Snap(double value, bool snap)
{
    const double step = TDesignerCanvas::GridStep();
    return snap ? std::round(value / step) * step : value;
}

// Example: "Data1: <kind caption> - Orders" for a data band bound to Orders. The data set part is
// left out when the name is empty or the band is not a data band.
QString BandLabel(const TTemplateBand& band)
{
    QString text = band.Name() + QStringLiteral(": ") + ReportWindowText::BandCaption(int(band.Kind()));
    if (band.IsDataBand() && !band.DataSetName().isEmpty())
        text += QStringLiteral(" - ") + band.DataSetName();
    return text;
}

} // namespace

TDesignerCanvas::TDesignerCanvas(TDesignerDocument& document, QWidget* parent) : QWidget(parent), Document(document)
{
    // Strong focus lets arrow, Delete, Escape and Tab keys reach the canvas. Mouse tracking makes
    // mouseMoveEvent fire without a pressed button, so the cursor shape can follow what lies under
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    // Auto-filled grey window colour paints the area around the white paper.
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(160, 160, 160));
    setPalette(p);
    connect(&Document, &TDesignerDocument::Changed, this, &TDesignerCanvas::DocumentChanged);
    // A template without pages leaves CurrentPage null: painting then draws only the grey
    // background, and hit tests find nothing.
    const auto pages = Document.Template().Pages();
    SetPage(pages.empty() ? nullptr : pages.front());
}

double TDesignerCanvas::GridStep()
{
    return kPxPerMm;
}

void TDesignerCanvas::SetPage(TTemplatePage* page)
{
    // Clearing the selection makes Selection() fall back to the new page, and the signal lets the
    // property panel follow it.
    CurrentPage = page;
    Selected = nullptr;
    UpdateGeometry();
    update();
    Q_EMIT SelectionChanged(Selection());
}

void TDesignerCanvas::SetZoom(double factor)
{
    // Zoom is kept between 25 % and 400 %, so a factor of 5 becomes 4 and 0.1 becomes 0.25.
    Factor = std::clamp(factor, 0.25, 4.0);
    UpdateGeometry();
    update();
}

TTemplateElement* TDesignerCanvas::Selection() const
{
    // Selected never holds the page itself (Select stores the page as null), so "nothing selected"
    // means the page is reported.
    return Selected ? Selected : CurrentPage;
}

void TDesignerCanvas::Select(TTemplateElement* element)
{
    // Selecting the current page is stored as no selection. Re-selecting the same element returns
    // early, so it emits no signal and causes no repaint.
    if (element == CurrentPage)
        element = nullptr;
    if (element == Selected)
        return;
    Selected = element;
    update();
    Q_EMIT SelectionChanged(Selection());
}

TTemplateBand* TDesignerCanvas::SelectedBand() const
{
    // Walks up the parents, so an object yields its band and a band yields itself. It returns null
    // when nothing or only the page is selected.
    for (TTemplateElement* e = Selected; e; e = e->Parent())
        if (auto* band = dynamic_cast<TTemplateBand*>(e))
            return band;
    return nullptr;
}

QSizeF TDesignerCanvas::PageSizePx() const
{
    // With no page, an A4 portrait sheet of 210 by 297 mm sets the canvas size.
    if (!CurrentPage)
        return QSizeF(210 * kPxPerMm, 297 * kPxPerMm);
    double height = CurrentPage->PaperHeight() * kPxPerMm;
    // Bands placed below the paper's end still have to be reachable.
    for (const TTemplateBand* b : CurrentPage->Bands())
        height = std::max(height, BandRect(*b).bottom() + 10 * kPxPerMm);
    // Width stays the paper width, while the height grows to 10 mm past the lowest band when bands
    // run off the sheet.
    return QSizeF(CurrentPage->PaperWidth() * kPxPerMm, height);
}

void TDesignerCanvas::UpdateGeometry()
{
    const QSizeF s = PageSizePx() * Factor;
    // Minimum size is the zoomed page plus the screen margin on every side. sizeHint returns the
    // same value, so an enclosing scroll area shows scroll bars once the window is smaller.
    setMinimumSize(int(std::ceil(s.width() + 2 * kScreenMargin)), int(std::ceil(s.height() + 2 * kScreenMargin)));
    updateGeometry();
}

QSize TDesignerCanvas::sizeHint() const
{
    return minimumSize();
}

QPointF TDesignerCanvas::ToScreen(const QPointF& p) const
{
    const double pageWidth = PageSizePx().width() * Factor;
    // The page is centred horizontally when the widget is wider, and otherwise starts at the
    // margin. For example, a widget 1000 px wide and a zoomed page 600 px wide put the page's left
    // edge at 200. The vertical offset is always the margin.
    const double left = std::max(kScreenMargin, (width() - pageWidth) / 2);
    return QPointF(left + p.x() * Factor, kScreenMargin + p.y() * Factor);
}

QPointF TDesignerCanvas::ToPage(const QPointF& s) const
{
    // Inverts ToScreen: subtract the screen position of the page origin, then divide by the zoom
    // factor.
    const QPointF origin = ToScreen(QPointF(0, 0));
    return QPointF((s.x() - origin.x()) / Factor, (s.y() - origin.y()) / Factor);
}

QRectF TDesignerCanvas::ScreenRect(const QRectF& r) const
{
    return QRectF(ToScreen(r.topLeft()), r.size() * Factor);
}

QRectF TDesignerCanvas::BandRect(const TTemplateBand& band) const
{
    // Page margins are in millimetres and converted to pixels, while a band's Left, Top and Width
    // are used as stored. A Width of zero or less takes the page's printable width.
    const auto* page = dynamic_cast<const TTemplatePage*>(band.Parent());
    const double left = page ? page->LeftMargin() * kPxPerMm : 0;
    const double top = page ? page->TopMargin() * kPxPerMm : 0;
    const double width = band.Number(u"Width", 0) > 0 ? band.Number(u"Width", 0) : (page ? page->PrintableWidth() : 0);
    return QRectF(left + band.Number(u"Left", 0), top + band.Top(), width, band.Height());
}

QRectF TDesignerCanvas::ViewRect(const TTemplateView& view) const
{
    // Object geometry is relative to its band's top-left corner; an object whose parent is not a
    // band is treated as already in page coordinates.
    const auto* band = dynamic_cast<const TTemplateBand*>(view.Parent());
    const QRectF g = view.Geometry();
    return band ? g.translated(BandRect(*band).topLeft()) : g;
}

TTemplateBand* TDesignerCanvas::BandAt(const QPointF& p) const
{
    if (!CurrentPage)
        return nullptr;
    // All bands are checked, and the last one containing the point wins, matching paint order
    // where later bands are drawn over earlier ones.
    TTemplateBand* found = nullptr;
    for (TTemplateBand* b : CurrentPage->Bands())
        if (BandRect(*b).contains(p))
            found = b;
    return found;
}

std::vector<QRectF> TDesignerCanvas::Handles(const QRectF& r, bool line) const
{
    // Handles are squares of kHandleSize in screen pixels, so they stay the same size at any zoom.
    // Hidden handles stay as null rectangles, which keeps each handle's index equal to its
    // position number; callers therefore skip null entries.
    const double h = kHandleSize / 2;
    const QPointF points[8] = {r.topLeft(),    QPointF(r.center().x(), r.top()),    r.topRight(),
                               QPointF(r.right(), r.center().y()), r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                               r.bottomLeft(), QPointF(r.left(), r.center().y())};
    std::vector<QRectF> out(8);
    for (int i = 0; i < 8; ++i) {
        // A line is resized at its two ends only.
        bool shown = true;
        if (line) {
            if (r.height() == 0)
                shown = i == 3 || i == 7;
            else if (r.width() == 0)
                shown = i == 1 || i == 5;
            else
                shown = i == 0 || i == 4;
        }
        if (shown)
            out[size_t(i)] = QRectF(points[i] - QPointF(h, h), QSizeF(kHandleSize, kHandleSize));
    }
    return out;
}

TDesignerCanvas::THit TDesignerCanvas::HitTest(const QPointF& s) const
{
    THit hit;
    if (!CurrentPage)
        return hit;
    // Handles of the selected object are tested first, with 1 px of slack, so grabbing a handle
    // wins over starting a move of an object lying beneath it.
    if (auto* view = dynamic_cast<TTemplateView*>(Selected)) {
        const auto handles = Handles(ScreenRect(ViewRect(*view)), view->Kind() == TViewKind::Line);
        for (int i = 0; i < 8; ++i)
            if (!handles[size_t(i)].isNull() && handles[size_t(i)].adjusted(-1, -1, 1, 1).contains(s))
                return {view, TDrag::ResizeView, i};
    }
    const auto bands = CurrentPage->Bands();
    // Objects first, the last drawn (topmost) first.
    for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
        const auto views = (*b)->Views();
        for (auto v = views.rbegin(); v != views.rend(); ++v) {
            // Two pixels of slack make zero-width or zero-height lines possible to hit.
            const QRectF r = ScreenRect(ViewRect(**v)).adjusted(-2, -2, 2, 2);
            if (r.contains(s))
                return {*v, TDrag::MoveView, -1};
        }
    }
    // For each band from the last: the caption strip above its top edge starts a move, a point
    // within kEdgeGrip of its bottom edge starts a resize, and the band's interior only selects
    // it.
    for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
        const QRectF r = ScreenRect(BandRect(**b));
        const QRectF caption(r.left(), r.top() - kCaptionHeight, r.width(), kCaptionHeight);
        if (caption.contains(s))
            return {*b, TDrag::MoveBand, -1};
        if (s.x() >= r.left() && s.x() <= r.right() && std::abs(s.y() - r.bottom()) <= kEdgeGrip)
            return {*b, TDrag::ResizeBand, -1};
        if (r.contains(s))
            return {*b, TDrag::None, -1};
    }
    // Empty paper or the grey area returns the default hit, so a press there clears the selection
    // back to the page.
    return hit;
}

void TDesignerCanvas::DocumentChanged()
{
    // After an undo, delete or other document change, the stored pointers may refer to removed
    // elements, so they are reset before anything dereferences them.
    if (CurrentPage && !Document.Contains(CurrentPage)) {
        const auto pages = Document.Template().Pages();
        CurrentPage = pages.empty() ? nullptr : pages.front();
    }
    if (Selected && !Document.Contains(Selected)) {
        Selected = nullptr;
        Q_EMIT SelectionChanged(Selection());
    }
    UpdateGeometry();
    update();
}

void TDesignerCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!CurrentPage)
        return;
    const TTemplatePage& page = *CurrentPage;
    // The paper rectangle uses PageSizePx, so it also covers bands placed below the sheet; the
    // shadow is the same rectangle offset by 3 px.
    const QRectF paper = ScreenRect(QRectF(QPointF(0, 0), PageSizePx()));
    p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70));
    p.fillRect(paper, Qt::white);
    const QRectF printable = ScreenRect(QRectF(page.LeftMargin() * kPxPerMm, page.TopMargin() * kPxPerMm,
                                               page.PrintableWidth(), page.PrintableHeight()));
    p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
    p.drawRect(printable);
    const QRectF paperEnd = ScreenRect(QRectF(0, page.PaperHeight() * kPxPerMm, PageSizePx().width(), 0));
    // A dashed red line marks the real end of the paper only when the drawn page extends past it.
    if (paperEnd.top() < paper.bottom() - 1) {
        p.setPen(QPen(QColor(220, 80, 80), 1, Qt::DashLine));
        p.drawLine(paperEnd.topLeft(), paperEnd.topRight());
    }

    QFont captionFont = font();
    captionFont.setPointSizeF(7.5);
    // Objects are gathered into a prepared page with their band-relative rectangles shifted to
    // page coordinates. The engine's PaintPage then draws them as in a finished report, under a
    // painter that is translated and scaled to page pixels.
    TPreparedPage drawn;
    for (const TTemplateBand* band : page.Bands()) {
        const QRectF br = BandRect(*band);
        const QRectF sr = ScreenRect(br);
        p.fillRect(sr, QColor(247, 249, 253));
        p.setPen(QPen(QColor(170, 180, 205), 1));
        p.drawRect(sr);
        const QRectF caption(sr.left(), sr.top() - kCaptionHeight, sr.width(), kCaptionHeight);
        p.fillRect(caption, band == Selected ? QColor(170, 195, 240) : QColor(222, 229, 243));
        p.setFont(captionFont);
        p.setPen(QColor(40, 50, 80));
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, BandLabel(*band));
        // The band's font is passed to PreparedObjectOf for each of the band's objects.
        const TTemplateFont bandFont = TDesignerDocument::FontOf(*band);
        for (const TTemplateView* view : band->Views()) {
            TPreparedObject o = PreparedObjectOf(*view, bandFont);
            o.Rect.translate(br.topLeft());
            o.Line.translate(br.topLeft());
            drawn.Objects.push_back(std::move(o));
        }
    }
    p.save();
    p.translate(ToScreen(QPointF(0, 0)));
    p.scale(Factor, Factor);
    PaintPage(p, drawn);
    p.restore();

    // Memos without a frame still show where they are.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
    // Drawn after restore, in screen coordinates, so the dotted outline stays one pixel wide at
    // any zoom.
    for (const TPreparedObject& o : drawn.Objects)
        if (o.Kind == TPreparedKind::Text && o.Frame.Sides != FrameAll)
            p.drawRect(ScreenRect(o.Rect));

    if (auto* view = dynamic_cast<TTemplateView*>(Selected)) {
        const QRectF r = ScreenRect(ViewRect(*view));
        p.setPen(QPen(QColor(30, 90, 220), 1, Qt::DashLine));
        p.drawRect(r);
        p.setPen(QColor(30, 90, 220));
        p.setBrush(Qt::white);
        for (const QRectF& h : Handles(r, view->Kind() == TViewKind::Line))
            if (!h.isNull())
                p.drawRect(h);
    } else if (auto* band = dynamic_cast<TTemplateBand*>(Selected)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 90, 220), 2));
        p.drawRect(ScreenRect(BandRect(*band)));
    }
    // The translucent drag preview appears only once the pointer has passed the start distance.
    if (Dragging != TDrag::None && DragMoved) {
        p.setBrush(QColor(30, 90, 220, 30));
        p.setPen(QPen(QColor(30, 90, 220), 1, Qt::DashLine));
        p.drawRect(ScreenRect(DragRect));
    }
}

void TDesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    // The press selects whatever was hit (nothing means the page) and records the drag kind, the
    // handle, and the starting rectangle in page pixels.
    const THit hit = HitTest(event->position());
    Select(hit.Element);
    Dragging = hit.Drag;
    DragHandle = hit.Handle;
    DragMoved = false;
    DragStart = ToPage(event->position());
    if (auto* view = dynamic_cast<TTemplateView*>(hit.Element))
        DragOrigin = ViewRect(*view);
    else if (auto* band = dynamic_cast<TTemplateBand*>(hit.Element))
        DragOrigin = BandRect(*band);
    DragRect = DragOrigin;
}

void TDesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Without a left-button drag in progress, moving the mouse only sets the cursor to match what
    // a press would grab there.
    if (Dragging == TDrag::None || !(event->buttons() & Qt::LeftButton)) {
        const THit hit = HitTest(event->position());
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (hit.Drag == TDrag::MoveView || hit.Drag == TDrag::MoveBand)
            shape = Qt::SizeAllCursor;
        else if (hit.Drag == TDrag::ResizeBand || (hit.Drag == TDrag::ResizeView && (hit.Handle == 1 || hit.Handle == 5)))
            shape = Qt::SizeVerCursor;
        else if (hit.Drag == TDrag::ResizeView && (hit.Handle == 3 || hit.Handle == 7))
            shape = Qt::SizeHorCursor;
        else if (hit.Drag == TDrag::ResizeView)
            shape = (hit.Handle == 0 || hit.Handle == 4) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
        setCursor(shape);
        return;
    }
    const QPointF now = ToPage(event->position());
    // The start threshold is measured on screen: the page delta times the zoom factor is compared
    // with the platform drag distance. A slight jitter during a click therefore moves nothing, and
    // DragMoved stays set until release once the threshold is passed.
    const QPointF screenDelta = (now - DragStart) * Factor;
    if (!DragMoved && screenDelta.manhattanLength() < QApplication::startDragDistance())
        return;
    DragMoved = true;
    // Alt frees the move from the 1 mm grid.
    const bool snap = !(event->modifiers() & Qt::AltModifier);
    // The deltas are snapped, not the positions, so an object lying half a millimetre off the grid
    // keeps that offset while it moves.
    const double dx = Snap(now.x() - DragStart.x(), snap);
    const double dy = Snap(now.y() - DragStart.y(), snap);
    QRectF r = DragOrigin;
    switch (Dragging) {
    case TDrag::MoveView: r.translate(dx, dy); break;
    case TDrag::MoveBand: r.translate(0, dy); break;
    case TDrag::ResizeBand: r.setHeight(std::max(0.0, DragOrigin.height() + dy)); break;
    case TDrag::ResizeView: {
        // Each dragged edge is clamped against the opposite edge so the rectangle never inverts.
        // For example, dragging handle 0 far to the right stops its left edge at the right edge,
        // leaving a width of 0.
        double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
        if (MovesLeft(DragHandle))
            left = std::min(left + dx, right);
        if (MovesRight(DragHandle))
            right = std::max(right + dx, left);
        if (MovesTop(DragHandle))
            top = std::min(top + dy, bottom);
        if (MovesBottom(DragHandle))
            bottom = std::max(bottom + dy, top);
        r = QRectF(QPointF(left, top), QPointF(right, bottom));
        break;
    }
    case TDrag::None: break;
    }
    DragRect = r;
    update();
}

void TDesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click without a real drag commits nothing, so it creates no undo step.
    if (Dragging != TDrag::None && DragMoved)
        CommitDrag();
    Dragging = TDrag::None;
    DragMoved = false;
    update();
}

void TDesignerCanvas::CommitDrag()
{
    if (!Selected || !CurrentPage)
        return;
    const double topMargin = CurrentPage->TopMargin() * kPxPerMm;
    switch (Dragging) {
    case TDrag::MoveView: {
        auto* view = static_cast<TTemplateView*>(Selected);
        auto* from = dynamic_cast<TTemplateBand*>(view->Parent());
        // The band under the object's top edge takes it; off every band it stays where it was.
        TTemplateBand* target = BandAt(QPointF(DragRect.center().x(), DragRect.top() + std::min(DragRect.height() / 2, 2.0)));
        if (!target)
            target = from;
        if (!target)
            return;
        Document.MoveView(view, target, DragRect.topLeft() - BandRect(*target).topLeft());
        break;
    }
    case TDrag::ResizeView: {
        auto* view = static_cast<TTemplateView*>(Selected);
        auto* band = dynamic_cast<TTemplateBand*>(view->Parent());
        const QPointF origin = band ? BandRect(*band).topLeft() : QPointF();
        // The drag rectangle is in page pixels, so it is shifted back to band-relative coordinates
        // before being stored.
        Document.SetViewGeometry(view, DragRect.translated(-origin), ReportWindowText::ResizeStep());
        break;
    }
    case TDrag::MoveBand:
        // A band's Top is stored relative to the page's top margin and never goes below 0; its
        // Left is not touched.
        Document.Change(Selected, ReportWindowText::MoveStep(), [&](TTemplateElement& e) {
            e.SetNumber(QStringLiteral("Top"), std::max(0.0, DragRect.top() - topMargin));
        });
        break;
    case TDrag::ResizeBand:
        Document.Change(Selected, ReportWindowText::ResizeStep(), [&](TTemplateElement& e) {
            e.SetNumber(QStringLiteral("Height"), DragRect.height());
        });
        break;
    case TDrag::None: break;
    }
}

void TDesignerCanvas::KeyMove(int dx, int dy, bool resize, double step)
{
    enum { kKeyMove = 1, kKeyResize = 2 };
    if (auto* view = dynamic_cast<TTemplateView*>(Selected)) {
        // The geometry is read before the change, so the callback computes from the values before
        // the edit. Width and height never go below 0, but an object's Left and Top may become
        // negative.
        const QRectF g = view->Geometry();
        Document.Change(view, resize ? ReportWindowText::ResizeStep() : ReportWindowText::MoveStep(),
                        [&](TTemplateElement& e) {
                            if (resize) {
                                if (dx)
                                    e.SetNumber(QStringLiteral("Width"), std::max(0.0, g.width() + dx * step));
                                if (dy)
                                    e.SetNumber(QStringLiteral("Height"), std::max(0.0, g.height() + dy * step));
                            } else {
                                if (dx)
                                    e.SetNumber(QStringLiteral("Left"), g.left() + dx * step);
                                if (dy)
                                    e.SetNumber(QStringLiteral("Top"), g.top() + dy * step);
                            }
                        },
                        resize ? kKeyResize : kKeyMove);
    } else if (auto* band = dynamic_cast<TTemplateBand*>(Selected)) {
        // Bands only move and resize vertically, so left and right arrows do nothing to a selected
        // band.
        if (!dy)
            return;
        Document.Change(band, resize ? ReportWindowText::ResizeStep() : ReportWindowText::MoveStep(),
                        [&](TTemplateElement& e) {
                            if (resize)
                                e.SetNumber(QStringLiteral("Height"), std::max(0.0, band->Height() + dy * step));
                            else
                                e.SetNumber(QStringLiteral("Top"), std::max(0.0, band->Top() + dy * step));
                        },
                        resize ? kKeyResize : kKeyMove);
    }
}

void TDesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    // Shift resizes instead of moving, and Ctrl shrinks the step to a tenth of the grid. For
    // example, Ctrl+Shift+Right widens the selected object by 0.1 mm.
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    const double step = (event->modifiers() & Qt::ControlModifier) ? GridStep() / 10 : GridStep();
    switch (event->key()) {
    case Qt::Key_Left: KeyMove(-1, 0, resize, step); return;
    case Qt::Key_Right: KeyMove(1, 0, resize, step); return;
    case Qt::Key_Up: KeyMove(0, -1, resize, step); return;
    case Qt::Key_Down: KeyMove(0, 1, resize, step); return;
    case Qt::Key_Delete:
        if (Selected)
            Document.Remove(Selected);
        return;
    case Qt::Key_Escape:
        // Escape climbs one level: from an object to its band, and from a band to its parent,
        // which Select turns into no selection when it is the page.
        if (Selected)
            Select(Selected->Parent());
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

std::vector<TTemplateElement*> TDesignerCanvas::SelectableOrder() const
{
    std::vector<TTemplateElement*> order;
    if (!CurrentPage)
        return order;
    auto bands = CurrentPage->Bands();
    // The stable sort by Top makes Tab follow vertical position, with bands of equal Top kept in
    // list order; each band is followed by its own objects.
    std::stable_sort(bands.begin(), bands.end(), [](auto* a, auto* b) { return a->Top() < b->Top(); });
    for (TTemplateBand* b : bands) {
        order.push_back(b);
        for (TTemplateView* v : b->Views())
            order.push_back(v);
    }
    return order;
}

bool TDesignerCanvas::focusNextPrevChild(bool next)
{
    // Tab walks the bands and objects of the page instead of leaving the page.
    const auto order = SelectableOrder();
    if (order.empty())
        return QWidget::focusNextPrevChild(next);
    auto it = std::find(order.begin(), order.end(), Selected);
    // When nothing in the order is selected, forward starts at the first entry and backward at the
    // last. With 5 entries, next goes from -1 to 0, and previous goes from 0 to (0 - 1 + 5) % 5 =
    // 4.
    int i = it == order.end() ? (next ? -1 : 0) : int(it - order.begin());
    i = (i + (next ? 1 : -1) + int(order.size())) % int(order.size());
    Select(order[size_t(i)]);
    return true;
}

void TDesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Entry is accepted anywhere the format matches, so move events keep arriving; dragMoveEvent
    // then refuses positions outside every band.
    if (event->mimeData()->hasFormat(TDesignerDropItem::MimeType()))
        event->acceptProposedAction();
}

void TDesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(TDesignerDropItem::MimeType()) && BandAt(ToPage(event->position())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDesignerCanvas::dropEvent(QDropEvent* event)
{
    // An item that cannot be decoded, or a drop outside every band, is ignored. Otherwise the new
    // memo is placed at the band-relative drop point snapped to the grid and then selected.
    const auto item = TDesignerDropItem::Decode(event->mimeData()->data(TDesignerDropItem::MimeType()));
    const QPointF at = ToPage(event->position());
    TTemplateBand* band = BandAt(at);
    if (!item || !band) {
        event->ignore();
        return;
    }
    const QPointF inBand = at - BandRect(*band).topLeft();
    TTemplateView* view =
        Document.DropItem(band, *item, QPointF(Snap(inBand.x(), true), Snap(inBand.y(), true)));
    event->acceptProposedAction();
    Select(view);
}
