/*
 * Installs a single application-wide event filter that runs on each Show event. A top-level window
 * that has a title and a frame is widened to fit its title, and any top-level window on a screen
 * is then shrunk and moved into that screen's available area. TitleWidth and FitIntoArea can also
 * be called on their own.
 */
#include "gui/widgets/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The title bar's icon and its three buttons, and a margin for a bold title font.
constexpr int kTitleBarExtras = 130;

class TWindowFitting final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Show events of widgets are handled. The title step needs a non-empty title and a
        // frame, while the area step runs for every window that has a screen.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !widget->windowTitle().isEmpty()
                && !(widget->windowFlags() & Qt::FramelessWindowHint)) {
                const int needed = TitleWidth(*widget);
                // The window is widened only when its maximum width allows the full title. The
                // minimum is raised too, so the window cannot later be resized below it.
                if (widget->width() < needed && widget->maximumWidth() >= needed) {
                    widget->setMinimumWidth(std::max(widget->minimumWidth(), needed));
                    widget->resize(needed, widget->height());
                }
            }
            if (widget->isWindow() && widget->screen())
                FitIntoArea(*widget, widget->screen()->availableGeometry());
        }
        // The event is always passed on and never consumed.
        return QObject::eventFilter(watched, event);
    }
};

// A QPointer, so InstallWindowFitting returns early while the filter lives and makes a new one if
// it was destroyed.
QPointer<TWindowFitting> gFitting;

} // namespace

int TitleWidth(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kTitleBarExtras;
}

void FitIntoArea(QWidget& window, const QRect& area)
{
    if (area.isEmpty())
        return;
    // The room the window's frame takes besides its contents, once the window manager drew it.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // For example, an 853×683 area with a 16×39 frame leaves 837×644 for the contents; a negative
    // room becomes 0.
    const QSize room = (area.size() - frame).expandedTo(QSize(0, 0));
    // The minimum size hint counts only when the window has a layout; otherwise only the explicit
    // minimum applies.
    const QSize least = window.minimumSize().expandedTo(window.layout() ? window.minimumSizeHint() : QSize());
    // The window shrinks to the room but never below `least`, so a window whose least size exceeds
    // the room stays larger than the area.
    const QSize size = window.size().boundedTo(room).expandedTo(least);
    if (size != window.size())
        window.resize(size);
    const QRect outer = window.frameGeometry();
    // The bounds run from the left edge to where the right edge would touch the area's right side.
    // With area 0..852 and width 900 that bound is -47, so max() turns it into 0 and the window
    // aligns left.
    const int x = std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y())
        window.move(x, y);
}

void InstallWindowFitting(QApplication& app)
{
    if (gFitting)
        return;
    gFitting = new TWindowFitting(&app);
    app.installEventFilter(gFitting);
}
