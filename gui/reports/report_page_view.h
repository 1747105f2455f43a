#pragma once
// The pages of a prepared report one below the other, as they will print, at a zoom
// that is a fixed factor or follows the window (page width, whole page). The current
// page is the one at the top of the view; a found text is marked on its page.

#include "reports/engine/prepared_report.h"

#include <QAbstractScrollArea>
#include <vector>

enum class TZoomMode { Fixed, FitWidth, FitPage };

class TReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TReportPageView(const TPreparedReport& report, QWidget* parent = nullptr);

    // The zoom factor: 1 shows a page at its size on a 96-dpi screen.
    double Zoom() const { return Factor; }
    TZoomMode ZoomMode() const { return Mode; }
    // A fixed factor, kept within 10 % .. 800 %.
    void SetZoom(double factor);
    void SetZoomMode(TZoomMode mode);
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;

    int PageCount() const { return int(Report.Pages.size()); }
    // 0-based; -1 for a report without pages.
    int CurrentPage() const;
    void GoToPage(int page);

    // Marks an object of a page (the found text); -1 removes the mark.
    void SetMark(int page, int object);
    // The object's rectangle on screen, in viewport coordinates.
    QRectF ObjectRect(int page, int object) const;
    // Scrolls so that the object is in sight.
    void EnsureVisible(int page, int object);
    // The report the view shows was replaced by another: lays it out afresh from its
    // first page, without a mark.
    void ReportReplaced();

Q_SIGNALS:
    void CurrentPageChanged(int page);
    void ZoomChanged(double factor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Page rectangles in content coordinates at the current zoom.
    QRectF PageRect(int page) const;
    void Relayout();
    void ApplyFit();
    void NotifyPage();
    int PageInSight() const;

    const TPreparedReport& Report;
    double Factor = 1.0;
    TZoomMode Mode = TZoomMode::Fixed;
    std::vector<double> PageTops;   // content y of each page
    double ContentWidth = 0, ContentHeight = 0;
    int MarkPage = -1, MarkObject = -1;
    int LastNotified = -2;
    int Current = 0;
    bool Navigating = false;   // scrolling on behalf of GoToPage
};
