#include "data/storage_manager.h"

#include "data/db_manager.h"
#include "data/media_manager.h"
#include "utils/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// On a team server the logo is kept there too, for the other computers'
// reports: its row is written (or removed) before the file here. False, with
// the console line, when the server refuses; true on this computer's file.
QCoro::Task<bool> logoOnServer(const QByteArray *bytes)
{
    if (!DBManager::isTeamServer())
        co_return true;
    Database *db = co_await DBManager::getDB();
    try {
        if (!db)
            throw DbError(DBManager::noConnectionMessage().toStdString());
        Database &server = *db;
        server.transaction([&] {
            if (bytes)
                MediaManager::put(server, QString(), MediaManager::logoPath(), *bytes);
            else
                MediaManager::remove(server, MediaManager::logoPath());
        });
    } catch (const std::exception &error) {
        console::print(QStringLiteral("exception ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    co_return true;
}

struct Paths
{
    std::optional<QString> docPath;
    std::optional<QString> appPath;
    // Set by tests: the folder to use instead of asking the operating system.
    std::optional<QString> documentsOverride;
};

Paths &paths()
{
    static Paths p;
    return p;
}

std::optional<QString> lookUpDocumentsFolder()
{
    // An override that is set but empty stands for a failed lookup, so it must not fall through to
    // the system's folder.
    if (paths().documentsOverride) {
        if (paths().documentsOverride->isEmpty())
            return std::nullopt;
        return *paths().documentsOverride;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace

StorageManager &StorageManager::instance()
{
    // Created once and never deleted, so the returned reference stays valid until the program
    // ends.
    static StorageManager *manager = [] {
        auto *m = new StorageManager;
        m->init(); // completes at once: the lookup does not wait for anything
        return m;
    }();
    return *manager;
}

QCoro::Task<> StorageManager::init()
{
    // A set appPath marks success. After a failed lookup it is still absent, so the next init()
    // tries again.
    if (paths().appPath)
        co_return;
    if (const auto folder = lookUpDocumentsFolder()) {
        paths().docPath = *folder;
        paths().appPath = *folder + QStringLiteral("/vxr");
    }
    co_return;
}

std::optional<QString> StorageManager::docPathValue()
{
    return paths().docPath;
}

std::optional<QString> StorageManager::appPathValue()
{
    return paths().appPath;
}

QString StorageManager::getLogoPath() const
{
    return appPath() + QStringLiteral("/logo");
}

QString StorageManager::projectFolder(const QString &appPath, const QString &projectId)
{
    return appPath + QStringLiteral("/storage/") + projectId;
}

QCoro::Task<bool> StorageManager::saveLogo(QString path)
{
    QFile source(path);
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly))
        bytes = source.readAll();
    if (!source.isOpen() || source.error() != QFileDevice::NoError) {
        console::print(QStringLiteral("exception ")
                       + QStringLiteral("Cannot read %1: %2").arg(path, source.errorString()));
        co_return false;
    }
    co_return co_await saveLogo(path, bytes);
}

QCoro::Task<bool> StorageManager::saveLogo(QString path, QByteArray bytes)
{
    const bool kept = co_await logoOnServer(&bytes);
    if (!kept)
        co_return false;
    co_return writeLogo(path, bytes);
}

bool StorageManager::writeLogo(const QString &path, const QByteArray &bytes)
{
    const QString target = getLogoPath();
    // QSaveFile creates its temporary file in the target's folder but does not create the folder
    // itself.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target);
    // The order counts: commit() replaces the old logo and is reached only once all bytes were
    // accepted. After an earlier failure the old logo stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        console::print(QStringLiteral("exception ")
                       + QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        return false;
    }
    console::print(QStringLiteral("copy ") + path + QStringLiteral(" to ") + target);
    return true;
}

QCoro::Task<bool> StorageManager::deleteLogo()
{
    const QString target = getLogoPath();
    QFile file(target);
    if (file.exists()) {
        const bool removed = co_await logoOnServer(nullptr);
        if (!removed)
            co_return false;
    }
    if (!file.remove()) {
        const QString reason = file.exists() ? file.errorString() : QStringLiteral("No such file or directory");
        console::print(QStringLiteral("exception ") + QStringLiteral("Cannot delete file %1: %2").arg(target, reason));
        co_return false;
    }
    console::print(QStringLiteral("delete ") + target + QStringLiteral(", status: ") + target);
    co_return true;
}

void StorageManager::setDocumentsFolderForTesting(const QString &folder)
{
    // Cleared first, because init() returns early while appPath is set.
    paths() = Paths{};
    paths().documentsOverride = folder;
    instance().init();
}
