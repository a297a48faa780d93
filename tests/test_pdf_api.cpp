/*
 * Saves small documents through PdfApi into a throwaway documents folder, then checks the returned
 * path, the folder's contents and the text read back through poppler. init() points StorageManager
 * at a fresh folder before each test; save() and failure() then run the asynchronous save to its
 * end, so a test can inspect the folder right afterwards. Refused names and failed writes are
 * judged by their error text and by what is left on disk.
 */
#include "api/pdf_api.h"
#include "data/storage_manager.h"
#include "pdf/picture.h"
#include "pdf/text.h"

#include "poppler.h"
#include "wait_task.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

pdf::Document documentSaying(const QString &text)
{
    pdf::Document doc;
    doc.addSection().add(std::make_shared<pdf::Text>(text));
    return doc;
}

// Hidden entries are listed too, so that a temporary file left behind by a save shows up in the
// comparisons.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestPdfApi : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_docs;

    // docPath() is evaluated on each call, so a changed documents folder takes effect with the
    // next save. An exception from the save passes through to the caller, which failure() relies
    // on.
    QString save(const QString &name, pdf::Document doc)
    {
        return waitTask(PdfApi::saveDocument(name, std::move(doc), StorageManager::docPath()));
    }
    // The error text of a save that must fail.
    QString failure(const QString &name, pdf::Document doc)
    {
        try {
            save(name, std::move(doc));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        // A save that succeeds ends here with an empty text. It contains none of the reasons the
        // callers look for, so their checks fail.
        return {};
    }

private slots:
    void init()
    {
        // Runs before each test and each data row. Assigning the new folder destroys the previous
        // QTemporaryDir, which removes its files.
        m_docs = std::make_unique<QTemporaryDir>();
        StorageManager::setDocumentsFolderForTesting(m_docs->path());
    }

    void savesIntoTheDocumentsFolderAndReplacesTheSameName()
    {
        const QString name = QStringLiteral("report_Plant 3 工厂_1700000000.pdf");
        const QString first = save(name, documentSaying(QStringLiteral("First version")));
        QCOMPARE(first, m_docs->path() + QLatin1Char('/') + name);
        QVERIFY(poppler::text(first).contains(QLatin1String("First version")));

        const QString second = save(name, documentSaying(QStringLiteral("Second version")));
        QCOMPARE(second, first);
        const QString text = poppler::text(second);
        QVERIFY(text.contains(QLatin1String("Second version")));
        QVERIFY(!text.contains(QLatin1String("First")));
        // A single entry means that the second save replaced the first and that neither left a
        // temporary file.
        QCOMPARE(entries(m_docs->path()), QStringList{name});
    }

    void refusesNamesWindowsRefusesBeforeWriting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("slash") << QStringLiteral("report_a/b_1.pdf") << QStringLiteral("\"/\"");
        QTest::newRow("backslash") << QStringLiteral("report_a\\b_1.pdf") << QStringLiteral("\"\\\"");
        QTest::newRow("colon") << QStringLiteral("report_C:x.pdf") << QStringLiteral("\":\"");
        for (const char *c : {"<", ">", "\"", "|", "?", "*"})
            QTest::newRow(c) << QStringLiteral("report_%1.pdf").arg(QLatin1String(c))
                             << QStringLiteral("\"%1\"").arg(QLatin1String(c));
        QTest::newRow("tab") << QStringLiteral("report\t.pdf") << QStringLiteral("control character");
        QTest::newRow("device") << QStringLiteral("con.pdf") << QStringLiteral("reserved");
        QTest::newRow("numbered device") << QStringLiteral("LPT1") << QStringLiteral("reserved");
        QTest::newRow("trailing dot") << QStringLiteral("report.pdf.") << QStringLiteral("dot or a space");
        QTest::newRow("trailing space") << QStringLiteral("report.pdf ") << QStringLiteral("dot or a space");
        QTest::newRow("parent folder") << QStringLiteral("..") << QStringLiteral("dot or a space");
        QTest::newRow("empty") << QString() << QStringLiteral("empty");
    }
    void refusesNamesWindowsRefusesBeforeWriting()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // With this folder present, report_a/b_1.pdf would be a writable path, so the slash must
        // be refused for itself and not because a folder is missing.
        QDir(m_docs->path()).mkdir(QStringLiteral("report_a"));
        const QString error = failure(name, documentSaying(QStringLiteral("x")));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(entries(m_docs->path()), QStringList{QStringLiteral("report_a")});
        QVERIFY(entries(m_docs->path() + QStringLiteral("/report_a")).isEmpty());
    }

    void acceptsOrdinaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("device name inside a longer name") << QStringLiteral("CONSOLE.pdf");
        QTest::newRow("dots and blanks inside") << QStringLiteral("report_v1.2 final_.pdf");
        QTest::newRow("COM0 is no device") << QStringLiteral("COM0.pdf");
    }
    void acceptsOrdinaryNames()
    {
        QFETCH(QString, name);
        QCOMPARE(PdfApi::fileNameProblem(name), QString());
    }

    void failedWriteLeavesTheEarlierReportUntouched()
    {
        const QString name = QStringLiteral("report.pdf");
        const QString path = save(name, documentSaying(QStringLiteral("Earlier report")));
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        // Closed before the next save, so that an open handle cannot get in the way of replacing
        // the file.
        original.close();

        pdf::Document doc = documentSaying(QStringLiteral("Later report"));
        // These bytes cannot be decoded, so the save fails although the section before is sound.
        // The source's name must turn up in the error.
        doc.addSection().add(std::make_shared<pdf::Picture>(
            pdf::ImageSource::fromData("not a picture", QStringLiteral("leak 7 first picture"))));
        QVERIFY(failure(name, std::move(doc)).contains(QLatin1String("leak 7 first picture")));

        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QCOMPARE(entries(m_docs->path()), QStringList{name});
    }

    void unknownDocumentsFolderIsAnError()
    {
        StorageManager::setDocumentsFolderForTesting(QString());
        QVERIFY(failure(QStringLiteral("report.pdf"), documentSaying(QStringLiteral("x")))
                    .contains(QLatin1String("documents folder")));
    }
};

QTEST_MAIN(TestPdfApi)
#include "test_pdf_api.moc"
