/*
 * Saves, replaces and deletes the logo through the shared StorageManager and checks the folders it
 * derives from the documents folder. Each test makes its own TestEnv first, because the manager's
 * paths follow the documents folder in force. The save and delete tasks report failure as a false
 * result plus a console line, so tests read both.
 */
#include "data/storage_manager.h"
#include "fixtures.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCoro/QCoroTask>
#include <QtTest>

using fixtures::readFile;
using fixtures::writeFile;

// The documents and application folders and the logo file.

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void foldersFollowDocuments();
    void unresolvedFolderGivesEmptyPrefix();
    void saveLogoReplacesAndPrints();
    void failedSaveKeepsPreviousLogo();
    void deleteLogo();
};

void TestStorage::foldersFollowDocuments()
{
    TestEnv env;
    QCOMPARE(StorageManager::docPath(), env.docPath());
    QCOMPARE(StorageManager::appPath(), env.docPath() + "/vxr");
    QCOMPARE(StorageManager::instance().getLogoPath(), env.docPath() + "/vxr/logo");
    QVERIFY(!QFileInfo::exists(env.appPath())); // resolving creates no folder
}

void TestStorage::unresolvedFolderGivesEmptyPrefix()
{
    TestEnv env;
    // Without a documents folder the application path has no value, and getLogoPath() puts "/logo"
    // after nothing.
    StorageManager::setDocumentsFolderForTesting(QString());
    QVERIFY(!StorageManager::appPathValue());
    QCOMPARE(StorageManager::instance().getLogoPath(), QStringLiteral("/logo"));
    StorageManager::setDocumentsFolderForTesting(env.docPath());
}

void TestStorage::saveLogoReplacesAndPrints()
{
    TestEnv env;
    QTemporaryDir pictures;
    // The first content is longer on purpose: writing "second" over "first picture" without
    // truncating would leave "secondpicture".
    writeFile(pictures.filePath("a.png"), "first picture");
    writeFile(pictures.filePath("b.png"), "second");
    ConsoleCapture out;
    auto &storage = StorageManager::instance();
    QVERIFY(waitTask(storage.saveLogo(pictures.filePath("a.png"))));
    QVERIFY(waitTask(storage.saveLogo(pictures.filePath("b.png"))));
    QCOMPARE(readFile(storage.getLogoPath()), QByteArray("second"));
    QCOMPARE(out.lines().last(), "copy " + pictures.filePath("b.png") + " to " + storage.getLogoPath());
    QCOMPARE(QDir(env.appPath()).entryList(QDir::Files), QStringList{"logo"}); // no temporary file left
}

void TestStorage::failedSaveKeepsPreviousLogo()
{
    TestEnv env;
    QTemporaryDir pictures;
    writeFile(pictures.filePath("a.png"), "kept");
    auto &storage = StorageManager::instance();
    QVERIFY(waitTask(storage.saveLogo(pictures.filePath("a.png"))));
    ConsoleCapture out;
    QVERIFY(!waitTask(storage.saveLogo(pictures.filePath("missing.png"))));
    QVERIFY(out.lines().last().startsWith("exception "));
    QVERIFY(out.lines().last().contains("missing.png"));
    // A folder cannot be read as a picture either.
    QVERIFY(!waitTask(storage.saveLogo(pictures.path())));
    // Two saves have failed by now, one on a missing file and one on a folder, and neither touched
    // the stored bytes.
    QCOMPARE(readFile(storage.getLogoPath()), QByteArray("kept"));
    QCOMPARE(QDir(env.appPath()).entryList(QDir::Files), QStringList{"logo"});
}

void TestStorage::deleteLogo()
{
    TestEnv env;
    auto &storage = StorageManager::instance();
    ConsoleCapture out;
    QVERIFY(!waitTask(storage.deleteLogo()));
    QVERIFY(out.lines().last().startsWith("exception "));

    // Puts the logo in place without saveLogo(), so the outcome depends on deletion alone.
    writeFile(storage.getLogoPath(), "logo");
    QVERIFY(waitTask(storage.deleteLogo()));
    // On success the path appears twice, the second time as the status.
    QCOMPARE(out.lines().last(), "delete " + storage.getLogoPath() + ", status: " + storage.getLogoPath());
    QVERIFY(!QFileInfo::exists(storage.getLogoPath()));
}

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
