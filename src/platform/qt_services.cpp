/*
 * Runs Qt's file dialogs as coroutines and supplies URL and audio services that refuse their work.
 * Both choosers configure a QFileDialog and pass it to runFileDialog(), which shows it, waits for
 * its end and disposes of it.
 */
#include "platform/qt_services.h"

#include "platform/host_window.h"

#include <QFileDialog>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <stdexcept>

namespace platform {
namespace {

// Runs a file dialog opened with open() and yields its first selected path.
QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog *dialog)
{
    // The host window may be destroyed during the wait and take its child dialog along; the guard
    // is then null and no path is returned.
    QPointer<QFileDialog> guard(dialog);
    // Unlike exec(), open() returns at once, so no nested event loop runs.
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    std::optional<QString> chosen;
    if (guard) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen = files.first();
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileChoosers::chooseFolder()
{
    auto *dialog = new QFileDialog(hostWindow());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    co_return co_await runFileDialog(dialog);
}

QCoro::Task<std::optional<PickedFile>> QtFileChoosers::chooseFile(const QStringList &extensions)
{
    auto *dialog = new QFileDialog(hostWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    // {"pdf", "csv"} becomes the filter "pdf,csv (*.pdf *.csv)", so extensions come without a dot.
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(extensions.join(QLatin1Char(',')), patterns.join(QLatin1Char(' '))));
    }
    const std::optional<QString> path = co_await runFileDialog(dialog);
    if (!path)
        co_return std::nullopt;
    co_return PickedFile::fromPath(*path);
}

QCoro::Task<bool> UnavailableUrlLauncher::canLaunch(const QString &)
{
    co_return false;
}

QCoro::Task<> UnavailableUrlLauncher::launch(const QString &url)
{
    // The task keeps the exception and rethrows it to the caller that awaits it.
    throw std::runtime_error(("No URL opener is registered to open " + url).toStdString());
    // Never reached, but a co_return makes the function a coroutine.
    co_return;
}

QCoro::Task<> UnavailableAudioPlayer::setSource(const QString &localPath)
{
    throw std::runtime_error(("No audio player is registered to play " + localPath).toStdString());
    co_return;
}

QCoro::Task<> UnavailableAudioPlayer::play()
{
    throw std::runtime_error("No audio player is registered");
    co_return;
}

} // namespace platform
