#pragma once

#include "platform/dialogs.h"

#include <QPointer>

#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace platform {

class DialogOverlay;
class DialogResult;

// Dialogs drawn as overlays inside the host window (platform::hostWindow()):
// a dimming barrier over the whole window with the dialog panel in its centre.
// A click on the barrier is the click beside the dialog.
class QtDialogs : public Dialogs
{
public:
    QtDialogs();
    ~QtDialogs() override;

    QCoro::Task<std::optional<QString>> showMessage(const QString &title, const QString &content,
                                                    const QList<DialogButton> &buttons) override;
    QCoro::Task<std::optional<int>> showChoice(const QString &title, const QStringList &items,
                                               const QString &chooseText) override;
    QCoro::Task<std::optional<QString>> showPassword(const QString &title, const QString &content,
                                                     const QString &okText) override;
    void showProgress(const QString &title) override;
    bool closeTopMost() override;
    int openCount() const override;

private:
    struct Entry
    {
        QPointer<DialogOverlay> overlay;
        QPointer<DialogResult> result; // null for progress dialogs
        QPointer<QWidget> previousFocus;
    };

    DialogOverlay *open(const QString &title, bool dismissible, DialogResult *result);
    void finish(DialogOverlay *overlay, const std::optional<QString> &answer);
    void dropDestroyed();

    std::vector<Entry> m_stack;
    // Receiver of the overlays' signals: dies with this object, so no signal
    // reaches a destroyed service.
    std::unique_ptr<QObject> m_context;
};

} // namespace platform
