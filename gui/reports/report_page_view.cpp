/*
 * Lays out the pages of a prepared report one below the other in a scroll area and paints only
 * those that meet the exposed rectangle. Relayout turns the zoom factor into page tops, a content
 * size and scroll bar ranges, and PageRect centres each page horizontally from them. The current
 * page is kept in Current: GoToPage sets it directly while Navigating is set, and user scrolling
 * derives it from PageInSight instead. NotifyPage emits CurrentPageChanged only when the page
 * differs from the last one sent. In the two fit modes ApplyFit recomputes the factor from the
 * viewport on every resize.
 */
#include "gui/reports/report_page_view.h"

#include "gui/reports/report_window_texts.h"
#include "reports/engine/render.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kGap = 12;   // screen px around and between pages
}

TReportPageView::TReportPageView(const TPreparedReport& report, QWidget* parent)
    : QAbstractScrollArea(parent), Report(report)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    Relayout();
}

void TReportPageView::SetZoom(double factor)
{
    // A non-finite factor is ignored instead of clamped; otherwise 20 becomes 8.0 and 0.05 becomes
    // 0.1.
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    // The mode becomes Fixed even when the factor is unchanged, so choosing the percentage a fit
    // mode already shows still leaves that mode.
    Mode = TZoomMode::Fixed;
    if (std::abs(factor - Factor) < 1e-9)
        return;
    // Read before Relayout moves every page top, then scrolled back to, so zooming keeps the same
    // page at the top.
    const int page = CurrentPage();
    Factor = factor;
    Relayout();
    GoToPage(page);
    Q_EMIT ZoomChanged(Factor);
}

void TReportPageView::SetZoomMode(TZoomMode mode)
{
    // Fixed keeps the factor the fit last computed; nothing is laid out again.
    if (mode == TZoomMode::Fixed) {
        Mode = mode;
        return;
    }
    const int page = CurrentPage();
    Mode = mode;
    ApplyFit();
    GoToPage(page);
}

void TReportPageView::ApplyFit()
{
    if (Mode == TZoomMode::Fixed || Report.Pages.empty())
        return;
    // Example: a viewport 824 px wide leaves 800, and pages at most 800 px wide give f = 1.0; in
    // FitPage a 624 px high viewport and a 1131 px page limit f to 600 / 1131 ≈ 0.53.
    double widest = 0, tallest = 0;
    for (const TPreparedPage& p : Report.Pages) {
        widest = std::max(widest, p.SizePx().width());
        tallest = std::max(tallest, p.SizePx().height());
    }
    // The scroll bar takes room of its own; measure without the vertical one.
    const double width = viewport()->width() - 2 * kGap;
    const double height = viewport()->height() - 2 * kGap;
    double f = width / widest;
    if (Mode == TZoomMode::FitPage)
        f = std::min(f, height / tallest);
    f = std::clamp(f, kMinZoom, kMaxZoom);
    // Relayout and the signal happen only when the factor really changes.
    if (std::abs(f - Factor) > 1e-9) {
        Factor = f;
        Relayout();
        Q_EMIT ZoomChanged(Factor);
    }
}

void TReportPageView::Relayout()
{
    PageTops.clear();
    // Each top is the previous top plus the scaled page height plus kGap. Example: two 1123 px
    // pages at 0.5 give tops 12 and 585.5 and a content height of 1159.
    double y = kGap, widest = 0;
    for (const TPreparedPage& p : Report.Pages) {
        PageTops.push_back(y);
        const QSizeF s = p.SizePx() * Factor;
        y += s.height() + kGap;
        widest = std::max(widest, s.width());
    }
    ContentWidth = widest + 2 * kGap;
    ContentHeight = y;
    // The range is content minus viewport, 0 when the content fits, so the bar then cannot move.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(ContentWidth)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(ContentHeight)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    viewport()->update();
}

QRectF TReportPageView::PageRect(int page) const
{
    const QSizeF s = Report.Pages[size_t(page)].SizePx() * Factor;
    // Narrower pages are centred in the widest one's column.
    const double left = std::max(kGap, (std::max(ContentWidth, double(viewport()->width())) - s.width()) / 2);
    return QRectF(QPointF(left, PageTops[size_t(page)]), s);
}

int TReportPageView::CurrentPage() const
{
    // Current may exceed the page count after the report changes, so it is clamped; -1 only for no
    // pages.
    return Report.Pages.empty() ? -1 : std::clamp(Current, 0, PageCount() - 1);
}

int TReportPageView::PageInSight() const
{
    if (Report.Pages.empty())
        return -1;
    // The page whose area covers the top third of the view.
    const double probe = verticalScrollBar()->value() + viewport()->height() / 3.0;
    // PageTops is ascending, so upper_bound finds the first page starting below the probe and the
    // page before it is the one in sight; a probe above the first top still yields page 0.
    const auto it = std::upper_bound(PageTops.begin(), PageTops.end(), probe);
    return std::max(0, int(it - PageTops.begin()) - 1);
}

void TReportPageView::GoToPage(int page)
{
    if (Report.Pages.empty())
        return;
    page = std::clamp(page, 0, PageCount() - 1);
    // At the end of the content the bar cannot scroll a short last page to the top;
    // the page is still the one the operator asked for.
    Navigating = true;
    // The page's top edge lands kGap below the viewport's top.
    verticalScrollBar()->setValue(int(PageTops[size_t(page)] - kGap));
    Navigating = false;
    Current = page;
    NotifyPage();
    viewport()->update();
}

void TReportPageView::ReportReplaced()
{
    // The mark and the page are reset before laying out, and the fit is applied after Relayout so
    // it measures the new report's pages.
    MarkPage = MarkObject = -1;
    Current = 0;
    Relayout();
    ApplyFit();
    if (Report.Pages.empty())
        NotifyPage();
    else
        GoToPage(0);
}

void TReportPageView::SetMark(int page, int object)
{
    MarkPage = page;
    MarkObject = object;
    viewport()->update();
}

QRectF TReportPageView::ObjectRect(int page, int object) const
{
    // An out-of-range page or object gives a null rectangle, which EnsureVisible and paintEvent
    // treat as nothing to show.
    if (page < 0 || page >= PageCount() || object < 0 ||
        object >= int(Report.Pages[size_t(page)].Objects.size()))
        return QRectF();
    const QRectF r = Report.Pages[size_t(page)].Objects[size_t(object)].Rect;
    const QRectF p = PageRect(page);
    // Page origin plus the scaled object offset gives content coordinates; subtracting the scroll
    // values turns them into viewport coordinates.
    return QRectF(p.left() + r.left() * Factor - horizontalScrollBar()->value(),
                  p.top() + r.top() * Factor - verticalScrollBar()->value(), r.width() * Factor, r.height() * Factor);
}

void TReportPageView::EnsureVisible(int page, int object)
{
    const QRectF r = ObjectRect(page, object);
    if (r.isNull())
        return;
    const QRectF view = viewport()->rect();
    // Puts the object's top a third of the way down. Example: top at 900 in a 600 px view adds 700
    // to the bar, leaving the object at 200.
    if (r.top() < view.top() || r.bottom() > view.bottom())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(r.top() - view.height() / 3.0));
    if (r.left() < view.left() || r.right() > view.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(r.left() - kGap));
    // The page becomes current even when no scrolling was needed.
    Current = page;
    NotifyPage();
}

void TReportPageView::NotifyPage()
{
    const int page = CurrentPage();
    // LastNotified starts at -2, so the first call emits even the -1 of an empty report.
    if (page != LastNotified) {
        LastNotified = page;
        Q_EMIT CurrentPageChanged(page);
    }
}

void TReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    // Scrolling done by GoToPage has already set Current; only other scrolling derives it from the
    // view.
    if (Navigating)
        return;
    Current = PageInSight();
    NotifyPage();
}

void TReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page is read before the fit changes the factor; in Fixed mode the resize only updates
    // the layout and scroll ranges without scrolling back.
    const int page = CurrentPage();
    if (Mode != TZoomMode::Fixed)
        ApplyFit();
    Relayout();
    if (page >= 0 && Mode != TZoomMode::Fixed)
        GoToPage(page);
}

void TReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    if (Report.Pages.empty()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(viewport()->rect(), Qt::AlignCenter, ReportWindowText::NoPages());
        return;
    }
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The exposed rectangle is shifted into content coordinates, and since pages are ordered by
    // top, the loop skips pages above it and stops at the first one below.
    const QRectF visible = QRectF(event->rect()).translated(scroll);
    for (int i = 0; i < PageCount(); ++i) {
        const QRectF page = PageRect(i);
        if (page.bottom() < visible.top())
            continue;
        if (page.top() > visible.bottom())
            break;
        const QRectF onScreen = page.translated(-scroll);
        // A translucent copy offset by 3 px draws the page's shadow before the white sheet.
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(onScreen, Qt::white);
        painter.save();
        painter.setClipRect(onScreen);
        // PaintPage draws in unscaled page pixels, so the painter is moved to the page corner and
        // scaled by the zoom, then restored.
        painter.translate(onScreen.topLeft());
        painter.scale(Factor, Factor);
        PaintPage(painter, Report.Pages[size_t(i)]);
        painter.restore();
        // The mark is drawn after restore because ObjectRect already returns viewport coordinates,
        // and it is not clipped to the page.
        if (i == MarkPage) {
            const QRectF mark = ObjectRect(MarkPage, MarkObject);
            if (!mark.isNull()) {
                painter.setPen(QPen(QColor(230, 120, 0), 2));
                painter.setBrush(QColor(255, 220, 0, 90));
                painter.drawRect(mark.adjusted(-1, -1, 1, 1));
            }
        }
    }
}

void TReportPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel notch is 120 units, so each notch multiplies the zoom by 1.1; two notches give
        // ×1.21.
        const double steps = event->angleDelta().y() / 120.0;
        SetZoom(Factor * std::pow(1.1, steps));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TReportPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        // Ctrl+PageDown moves a whole report page; a plain PageDown scrolls by one viewport
        // height.
        if (event->modifiers() & Qt::ControlModifier)
            GoToPage(CurrentPage() + 1);
        else
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_PageUp:
        if (event->modifiers() & Qt::ControlModifier)
            GoToPage(CurrentPage() - 1);
        else
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_Home:
        GoToPage(0);
        return;
    case Qt::Key_End:
        GoToPage(PageCount() - 1);
        return;
    default:
        // Every other key keeps the scroll area's own handling.
        QAbstractScrollArea::keyPressEvent(event);
    }
}
