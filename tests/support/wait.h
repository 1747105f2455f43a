#pragma once
// A bounded wait for something the event loop brings about (a timer, a queued call, a
// reply). Use it with EXPECT_TRUE / ASSERT_TRUE: Qt Test's QTRY_ macros report their
// failures to Qt Test only, so inside a GoogleTest test they would end it as passed.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}
