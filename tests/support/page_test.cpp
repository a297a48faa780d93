/*
 * Sets up and tears down one page test; teardown drains workers, then queued events, then deferred
 * deletes, before dropping the fakes.
 */
#include "page_test.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

void PageTest::startPage()
{
    env = std::make_unique<TestEnv>();
    fakes = std::make_unique<FakePlatform>();
}

void PageTest::finishPage()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.reset();
    env.reset();
}
