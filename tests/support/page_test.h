#pragma once

#include "fake_services.h"
#include "test_env.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <memory>

// What every page test holds for one test function: a fresh documents folder with
// empty stores, and the platform fakes. A test class derives from it, calls
// startPage() in init() and finishPage() in cleanup().
class PageTest
{
protected:
    PageTest() = default;
    ~PageTest() { finishPage(); }
    PageTest(const PageTest &) = delete;
    PageTest &operator=(const PageTest &) = delete;

    void startPage();
    // Lets the workers still running (picture decodes, file steps) hand their
    // results over and the deferred deletes run while the fakes still exist,
    // then drops the fakes and the folder.
    void finishPage();

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakePlatform> fakes;
};

// The outermost widget of type T below root whose accessible name is `name` (for
// a button without one, its text), as assistive technology finds it: a page's
// own "Generate PDF" before a leak editor's. nullptr when there is none.
template<typename T = QAbstractButton>
T *named(const QWidget *root, const QString &name)
{
    QList<const QObject *> level{root};
    while (!level.isEmpty()) {
        QList<const QObject *> next;
        for (const QObject *parent : level) {
            for (QObject *child : parent->children()) {
                if (auto *widget = qobject_cast<T *>(child)) {
                    QString shown = widget->accessibleName();
                    if (auto *button = qobject_cast<QAbstractButton *>(child); button && shown.isEmpty())
                        shown = button->text();
                    if (shown == name)
                        return widget;
                }
                next << child;
            }
        }
        level = next;
    }
    return nullptr;
}
