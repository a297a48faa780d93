#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Knows where the program keeps its files: the user's documents folder, the
// application folder "<documents>/vxr" inside it, and the company logo file.
class StorageManager
{
public:
    // The single instance; the first call creates it and resolves the folders.
    static StorageManager &instance();

    // Resolves the documents folder once; later calls do nothing.
    QCoro::Task<> init();

    // Absent until resolved; callers use the empty text in their place.
    static std::optional<QString> docPathValue();
    static std::optional<QString> appPathValue();
    static QString docPath() { return docPathValue().value_or(QString()); }
    static QString appPath() { return appPathValue().value_or(QString()); }

    // appPath (or the empty text) followed by "/logo".
    QString getLogoPath() const;

    // The project storage folder: appPath, "/storage/" and the project id. The
    // one place that spells this rule.
    static QString projectFolder(const QString &appPath, const QString &projectId);

    // Copies the picture at `path` over the logo file. The copy is written beside
    // the logo and renamed into place, so a failed copy never leaves a
    // half-written logo. Never throws: failures print "exception ..." and yield false.
    QCoro::Task<bool> saveLogo(QString path);
    // The same with the bytes already read from `path` (and checked by the
    // caller): what was checked is what becomes the logo.
    QCoro::Task<bool> saveLogo(QString path, QByteArray bytes);

    // Deletes the logo file; false (and an "exception ..." line) when it fails.
    QCoro::Task<bool> deleteLogo();

    // Tests point the documents folder somewhere else and start afresh.
    // An empty folder means "cannot be determined".
    static void setDocumentsFolderForTesting(const QString &folder);

private:
    StorageManager() = default;
    bool writeLogo(const QString &path, const QByteArray &bytes);
};
