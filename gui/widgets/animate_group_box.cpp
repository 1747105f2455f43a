/*
 * Animates a group box between its collapsed height and the largest height it has had. Toggle
 * picks the direction from the current height and starts a worker thread that runs Run, which only
 * counts steps and sleeps. Run posts each height to Apply, and the end to Finish, as queued calls
 * on this object. Animating is set on the interface thread before the worker starts, and only
 * Finish clears it; Finish then settles the height, the panel and the caption.
 */
#include "gui/widgets/animate_group_box.h"

#include <QGroupBox>
#include <QMetaObject>

TAnimateGroupBox::TAnimateGroupBox(QGroupBox* group, QWidget* panel, QString expandedCaption,
                                   QString collapsedCaption, QObject* parent)
    : QObject(parent)
    , Group(group)
    , Panel(panel)
    , ExpandedCaption(std::move(expandedCaption))
    , CollapsedCaption(std::move(collapsedCaption))
    , Largest(group->height())
{
}

TAnimateGroupBox::~TAnimateGroupBox()
{
    StopWorker();
}

bool TAnimateGroupBox::IsRunning() const
{
    return Animating;
}

void TAnimateGroupBox::StopWorker()
{
    if (!Worker)
        return;
    Worker->requestInterruption();
    Worker->wait();
    delete Worker;
    Worker = nullptr;
}

void TAnimateGroupBox::Toggle()
{
    if (!Group || IsRunning())
        return;
    const int height = Group->height();
    // Largest follows the box as it grows, so a group enlarged after construction collapses from,
    // and expands back to, its new height.
    Largest = std::max(Largest, height);
    bool expand;
    if (height == kCollapsedHeight) {
        expand = true;
        // The panel shows from the first step on.
        if (Panel)
            Panel->setVisible(true);
        Group->setTitle(ExpandedCaption);
    } else if (height == Largest) {
        expand = false;
    } else {
        return;   // somewhere in between: an animation has not settled yet
    }
    StopWorker();
    Animating = true;
    // Example: expanding from 25 with Largest 100, the worker posts 35, 45 … 95, stops at 105, and
    // Finish sets exactly 100.
    Worker = QThread::create([this, height, expand] { Run(height, expand); });
    Worker->start();
}

void TAnimateGroupBox::Run(int from, bool expand)
{
    const int largest = Largest;
    int height = from;
    for (;;) {
        if (QThread::currentThread()->isInterruptionRequested())
            return;
        height += expand ? kStep : -kStep;
        if (expand ? height > largest : height < kCollapsedHeight)
            break;
        QMetaObject::invokeMethod(this, [this, height] { Apply(height); }, Qt::QueuedConnection);
        QThread::msleep(kStepMs);
    }
    QMetaObject::invokeMethod(this, [this, expand] { Finish(expand); }, Qt::QueuedConnection);
}

void TAnimateGroupBox::Apply(int height)
{
    if (Group)
        Group->setFixedHeight(height);
}

void TAnimateGroupBox::Finish(bool expanded)
{
    Animating = false;
    if (!Group)
        return;
    if (expanded) {
        Group->setFixedHeight(Largest);
    } else {
        Group->setFixedHeight(kCollapsedHeight);
        if (Panel)
            Panel->setVisible(false);
        Group->setTitle(CollapsedCaption);
    }
}
