#include "gui/widgets/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QWidget>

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
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !widget->windowTitle().isEmpty()
                && !(widget->windowFlags() & Qt::FramelessWindowHint)) {
                const int needed = TitleWidth(*widget);
                if (widget->width() < needed && widget->maximumWidth() >= needed) {
                    widget->setMinimumWidth(std::max(widget->minimumWidth(), needed));
                    widget->resize(needed, widget->height());
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<TWindowFitting> gFitting;

} // namespace

int TitleWidth(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kTitleBarExtras;
}

void InstallWindowFitting(QApplication& app)
{
    if (gFitting)
        return;
    gFitting = new TWindowFitting(&app);
    app.installEventFilter(gFitting);
}
