/*
 * Checks the PDF leak report end to end and the statistics behind it. Tests fill an Inputs value
 * with fixture data, let generate() write a real PDF into the test's own folders and read pages,
 * words, images, fonts and properties back with poppler. Other tests skip the PDF: they search the
 * block tree that a page builder returns, or call the report functions directly. Each test and
 * each data row gets a new TestEnv from init(), so pictures and logos written by one do not reach
 * the next. Expected numbers follow from the fixture leak: 100 l/min and 960 EUR a year.
 */
#include "api/pdf_vxr_api.h"
#include "data/storage_manager.h"
#include "pdf/bar_chart.h"
#include "pdf/pie_chart.h"
#include "pdf/table.h"
#include "pdf/text.h"
#include "report/leak_statistics.h"
#include "report/year_totals.h"
#include "utils/assets.h"
#include "utils/utils.h"

#include "fixtures.h"
#include "poppler.h"
#include "test_env.h"
#include "wait_task.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>
#include <map>

// The leak report: real PDFs read back with poppler, and the statistics model.

Q_DECLARE_METATYPE(std::vector<Leak>)

namespace {

// Builds count fixture leaks with the ids L1, L2 and so on, and lets change adjust each one before
// it is stored. The index given to change starts at 0, so index 0 is leak L1. With a count of 0
// the result is empty and change is not called.
std::vector<Leak> leaksWith(int count, const std::function<void(Leak &, int)> &change)
{
    std::vector<Leak> leaks;
    for (int i = 0; i < count; ++i) {
        Leak leak = fixtures::leak(QStringLiteral("L%1").arg(i + 1));
        change(leak, i);
        leaks.push_back(leak);
    }
    return leaks;
}

// Collects the blocks of one type from a block tree, which must not be null. The result holds
// plain pointers, so callers keep the BlockPtr in a named variable for as long as they read the
// blocks.
template <class T>
std::vector<const T *> blocksIn(const pdf::BlockPtr &block)
{
    return pdf::findAll<T>(*block);
}

// Text of a page with runs of blanks made single, so table rows read as words.
QString simplifiedPage(const QString &pdf, int page)
{
    // Only blanks within a line are merged. The line breaks stay, so a test can also demand that
    // two texts stand on successive lines, as with "operating hours\n= n/a".
    QStringList lines;
    for (const QString &line : poppler::text(pdf, page).split(QLatin1Char('\n')))
        lines << line.simplified();
    return lines.join(QLatin1Char('\n'));
}

// Gives the first page that contains the text, counted from 1, or 0 when no page has it. The
// search runs on the text as poppler returns it, without merging blanks, and a text that appears
// on several pages yields the earliest.
int pageWith(const QString &pdf, const QString &text)
{
    for (int page = 1; page <= poppler::pageCount(pdf); ++page)
        if (poppler::text(pdf, page).contains(text))
            return page;
    return 0;
}

// Writes a plain JPEG of the given pixel size and creates its folder first. QVERIFY leaves only
// the function it stands in, so after a failed save the calling test still goes on, already marked
// as failed.
void writePicture(const QString &path, QSize size, QColor color)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "JPG"));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row, with init() before and cleanup() after each
// row.
class TestReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;

    // Everything one report is made from. The defaults give a complete project, customer and
    // service company but no leaks, so a test sets only what it is about. The leaks feed the
    // totals and statistics, while selected decides which of them appear in the list of leakages.
    struct Inputs
    {
        Project project = fixtures::project();
        Customer customer = fixtures::customer();
        ServiceCompany company = fixtures::serviceCompany();
        std::vector<Leak> leaks;
        std::vector<Leak> selected;
        ReportOptions options;
    };

    // Writes the report, waits for it and returns the path of the PDF. An error while writing
    // comes out of here as an exception, which the test with the undecodable picture relies on. A
    // test that needs two reports at once gives the second its own name.
    QString generate(const Inputs &in, const QString &name = QStringLiteral("report.pdf"))
    {
        // The summary is taken from all leaks, not from the selection: with three leaks of which
        // two are selected, the front page still counts 3.
        const ProjectSummary summary = ProjectSummary::of(in.project, in.leaks);
        const QString file = waitTask(PdfVXRApi::generate(
            {name, in.project, summary, in.customer, in.company, in.leaks, in.selected,
             {StorageManager::appPath(), StorageManager::instance().getLogoPath(), StorageManager::docPath()},
             in.options}));
        // VXR_KEEP_REPORTS=<folder> keeps a copy of every report, to look at the pages.
        if (const QString keep = qEnvironmentVariable("VXR_KEEP_REPORTS"); !keep.isEmpty()) {
            // The name of the test function keeps copies from different tests apart. Rows of one
            // data-driven test share a name, so the copy of the last row is the one that remains.
            const QString copy = QStringLiteral("%1/%2_%3").arg(keep, QString::fromLatin1(QTest::currentTestFunction()), name);
            // QFile::copy does not overwrite, so without this step a copy from an earlier run
            // would stay in place.
            QFile::remove(copy);
            QFile::copy(file, copy);
        }
        return file;
    }

    // Path of a file in the storage folder of project P1, given in the same relative form as the
    // picture fields of a leak, such as images/a.jpg.
    QString storage(const QString &relative) const
    {
        return StorageManager::appPath() + QStringLiteral("/storage/P1/") + relative;
    }

private slots:
    void initTestCase()
    {
        // The dates in the report are local dates.
        qputenv("TZ", "UTC");
        // Makes the C library read the changed TZ variable again; setting the variable alone need
        // not affect time zone data that is already loaded.
        tzset();
    }
    void init()
    {
        // The environment is set up before the storage manager is asked for, since the paths the
        // tests use come from that manager and are expected to lie in the folders of this
        // environment.
        m_env = std::make_unique<TestEnv>();
        StorageManager::instance();
    }
    void cleanup() { m_env.reset(); }

    void reportWithEverySection()
    {
        Inputs in;
        in.customer.name = QStringLiteral("上海压缩空气有限公司 ACME 0101");
        in.project.note = QStringLiteral("夜班检查, 3 leaks fixed on 2021-05-04");
        in.leaks = leaksWith(3, [](Leak &leak, int i) {
            leak.tag = QStringLiteral("ABC004%1").arg(i + 1);
            leak.location = i < 2 ? QStringLiteral("Hall A") : QStringLiteral("Hall B");
            leak.grp = i == 0 ? QStringLiteral("Line 1") : QStringLiteral("Line 2");
            leak.leakage_grade = i;
        });
        // Only the loss changes and the cost stays at 960, which shows that costs are summed as
        // recorded and not worked out again from the loss. It also gives round shares by location:
        // 200 of 250 is 80% and 50 of 250 is 20%.
        in.leaks[2].calculate_loss = 50;
        // The middle leak is left out of the selection but stays in the statistics.
        in.selected = {in.leaks[0], in.leaks[2]};
        // Must exist before the report is generated, because the statistics pages print their rows
        // while they are built.
        ConsoleCapture console;
        const QString file = generate(in);
        QCOMPARE(file, m_env->docPath() + QStringLiteral("/report.pdf"));

        // Footer on every page, counted over the whole document. Below the
        // list's heading there is room for one leak block with its pictures,
        // so the list has two pages.
        const int pages = poppler::pageCount(file);
        // Front page, three statistics pages, two list pages and one page of notes.
        QCOMPARE(pages, 7);
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(poppler::text(file, page).contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)),
                     qPrintable(QString::number(page)));

        // Each section starts a page.
        const QStringList firstLines{QStringLiteral("Leak Report"), QStringLiteral("Leak Statistics"),
                                     QStringLiteral("Group Statistics"), QStringLiteral("Leak Grade Statistics"),
                                     QStringLiteral("List of Leakages"), QStringLiteral("Notes/Additional Info")};
        // The first five sections start on pages 1 to 5. The list takes two pages, so the notes
        // are looked for on the last page and not on page 6.
        for (int i = 0; i < firstLines.size(); ++i)
            QCOMPARE(pageWith(file, firstLines[i]), i < 5 ? i + 1 : pages);

        const QString front = simplifiedPage(file, 1);
        for (const char *line : {"Project Info", "Service Company", "Project Summary", "Project Name: Plant P1",
                                 "Address: 1 Main Street", "12345 Springfield", "Start Date: 2021-05-03",
                                 "Name: Leak Hunters", "Contact: info@example.com", "Total Number of Leaks: 3",
                                 "Total estimate losses: 250.00 l/min", "Total estimate costs: 2880 EUR",
                                 "Operation hour/year: 8000 Hours", "Cost/1000m3: 20.00 EUR"})
            QVERIFY2(front.contains(QString::fromUtf8(line)), line);
        // Chinese text and the digits 0 and 1 copy out exactly.
        QVERIFY(front.contains(QStringLiteral("Customer: 上海压缩空气有限公司 ACME 0101")));
        QVERIFY(poppler::text(file, pages).contains(QStringLiteral("夜班检查, 3 leaks fixed on 2021-05-04")));

        const QString locations = simplifiedPage(file, 2);
        QVERIFY(locations.contains(QStringLiteral("Location Number of leaks Leak losses(l/min) Leak costs(EUR)")));
        QVERIFY(locations.contains(QStringLiteral("Hall A 2 200.00 1920")));
        QVERIFY(locations.contains(QStringLiteral("Hall B 1 50.00 960")));
        QVERIFY(locations.contains(QStringLiteral("Leak losses by location")));
        QVERIFY(locations.contains(QStringLiteral("80%")));
        QVERIFY(locations.contains(QStringLiteral("20%")));

        const QString grades = simplifiedPage(file, 4);
        QVERIFY(grades.contains(QStringLiteral("Grade Level Number of leaks Leak losses(l/min) Leak costs(EUR)")));
        QVERIFY(grades.contains(QStringLiteral("Level 3 0 0.00 0")));
        // The bar chart's positions, with the axis title below them.
        const qsizetype labels = grades.indexOf(QStringLiteral("Level 0 Level 1 Level 2 Level 3 Level 4"));
        // indexOf gives -1 for a missing title, and that would pass this comparison too. The loop
        // below makes sure that the title is really there.
        QVERIFY(labels > grades.indexOf(QStringLiteral("Leak numbers by Grade")));
        // The search starts at the labels because the page heading "Leak Grade Statistics"
        // contains the same words further up.
        QVERIFY(grades.indexOf(QStringLiteral("Leak Grade"), labels) > labels);
        for (const char *text : {"Leak losses by Grade", "Leak numbers by Grade", "Leak Grade", "Number of Leaks"})
            QVERIFY2(grades.contains(QLatin1String(text)), text);

        // The two selected leaks are on separate pages, so both pages are joined before the
        // search. The list shows the last three characters of a tag: ABC0041 appears as 041.
        const QString list = simplifiedPage(file, 5) + simplifiedPage(file, 6);
        for (const char *line : {"Tag Leak Info Losses", "041 Location: Hall A 100.00 l/min", "Group: Line 1 960 EUR/year",
                                 "Grade: 0 Sound Level: 42 dB", "Distance: 150 cm Pressure: 6.50 bar",
                                 "Recorded: 2021-05-03 Last updated: 2021-05-03", "Notes: hissing", "043 Location: Hall B"})
            QVERIFY2(list.contains(QLatin1String(line)), line);
        // ABC0042 was not selected and must not be listed.
        QVERIFY(!list.contains(QLatin1String("042")));

        for (const poppler::Font &font : poppler::fonts(file)) {
            QVERIFY2(font.embedded, qPrintable(font.name));
            QVERIFY2(font.name.contains(QLatin1String("NotoSansSC")), qPrintable(font.name));
        }
        // The document's properties name the report, the service company and the program.
        const QString information = poppler::info(file);
        // Reads one property from the "Name:   value" lines. The multiline option lets ^ and $
        // match at every line. A property that is absent gives an empty string, so the comparison
        // fails.
        const auto property = [&information](const char *name) {
            const QRegularExpression line(QStringLiteral("^%1:\\s+(.*)$").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption);
            return line.match(information).captured(1);
        };
        QCOMPARE(property("Title"), QStringLiteral("Leak Report: Plant P1"));
        QCOMPARE(property("Creator"), QStringLiteral("VXR"));
        const QString xmp = poppler::info(file, true);
        for (const QString &property : {QStringLiteral("<dc:creator><rdf:Seq><rdf:li>Leak Hunters</rdf:li>"),
                                        QStringLiteral("Compressed-air leak survey for 上海压缩空气有限公司 ACME 0101"),
                                        QStringLiteral("<xmp:CreatorTool>VXR</xmp:CreatorTool>")})
            QVERIFY2(xmp.contains(property), qPrintable(xmp));
        // Location rows are printed with commas between the values, group and grade rows with
        // blanks. Grade 3 has no leak and is printed with zeros all the same.
        QVERIFY(console.has(QStringLiteral("Hall A, 2, 200.0, 1920.0")));
        QVERIFY(console.has(QStringLiteral("Line 2 2 150.0 1920.0")));
        QVERIFY(console.has(QStringLiteral("3 0 0.0 0.0")));
        QVERIFY(console.has(QStringLiteral("Total losses: 250.0")));
    }

    // Two leaks with two pictures each make four places, and one file exists. The report must show
    // that file once and the default picture in the other three places. Images are told apart by
    // their pixel sizes.
    void picturesAndLogoFromFilesOrDefaults()
    {
        Inputs in;
        in.leaks = leaksWith(2, [](Leak &leak, int i) {
            leak.image1_url = QStringLiteral("images/L%1_1.jpg").arg(i + 1);
            leak.image2_url = QStringLiteral("images/L%1_2.jpg").arg(i + 1);
        });
        in.selected = in.leaks;
        // Only the first picture of the first leak is on disk.
        writePicture(storage(QStringLiteral("images/L1_1.jpg")), QSize(300, 200), Qt::red);

        // Pixel sizes of the images on one page, or on all pages when page is 0. An image drawn
        // several times is listed each time.
        const auto sizesOn = [](const QString &file, int page) {
            QList<QSize> sizes;
            for (const poppler::Image &image : poppler::images(file))
                if (image.page == page || page == 0)
                    sizes << QSize(image.width, image.height);
            return sizes;
        };
        QString file = generate(in);
        const QSize defaultPicture = QImage(assets::path(QStringLiteral("images/defaultPic.png"))).size();
        const QList<QSize> sizes = sizesOn(file, 0);
        // The picture is expected at its own size of 300 x 200. A picture column at 200 dpi is
        // about 481 pixels wide, so there is nothing to scale down.
        QCOMPARE(sizes.count(QSize(300, 200)), 1);
        QCOMPARE(sizes.count(defaultPicture), 3);
        // The default picture is embedded once however often it is shown.
        QSet<int> objects;
        // Gathers the PDF object numbers behind the default pictures. Three drawings with one
        // number mean that the data is stored once and referred to three times.
        for (const poppler::Image &image : poppler::images(file))
            if (QSize(image.width, image.height) == defaultPicture)
                objects.insert(image.object);
        QCOMPARE(objects.size(), 1);
        // The default logo, 14 pt high at 200 dpi, heads every page.
        const QSize defaultLogo = QImage(assets::path(QStringLiteral("images/Logo_default_white.png"))).size();
        // 14 pt are 14 * 200 / 72 = 38.9 pixels, rounded up to 39. The width keeps the proportions
        // of the logo and is rounded up in the same way.
        const int logoHeight = int(std::ceil(14 * 200 / 72.0));
        const QSize headerLogo(int(std::ceil(14.0 * defaultLogo.width() / defaultLogo.height() * 200 / 72)), logoHeight);
        for (int page = 1; page <= poppler::pageCount(file); ++page)
            QVERIFY2(sizesOn(file, page).contains(headerLogo), qPrintable(QString::number(page)));

        // A logo file replaces the default logo.
        writePicture(StorageManager::instance().getLogoPath(), QSize(400, 400), Qt::blue);
        file = generate(in);
        // The new logo is square, so at the same height it becomes 39 x 39 pixels. Page 3 stands
        // for the other pages here, as it has the logo of the page header and no leak pictures.
        QVERIFY(sizesOn(file, 3).contains(QSize(logoHeight, logoHeight)));
        QVERIFY(!sizesOn(file, 3).contains(headerLogo));
    }

    void undecodablePictureEndsTheReportNamingTheFile_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::newRow("leak picture") << false;
        QTest::newRow("logo file") << true;
    }
    // A missing picture is replaced by the default, but one that exists and cannot be decoded must
    // end the report. The message has to contain the path, so that the user can find the file, and
    // no PDF may be left behind.
    void undecodablePictureEndsTheReportNamingTheFile()
    {
        QFETCH(bool, logo);
        Inputs in;
        in.leaks = leaksWith(2, [](Leak &, int) {});
        in.selected = {in.leaks[0]};
        const QString path = logo ? StorageManager::instance().getLogoPath() : storage(QStringLiteral("images/L2_1.jpg"));
        QDir().mkpath(QFileInfo(path).path());
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("this is no JPEG");
        broken.close();
        // The broken file belongs to the second leak. With just the first one selected the report
        // must succeed; selecting both then makes the second attempt read the file.
        if (!logo) {
            // Not selected: its picture is never drawn, so it does no harm.
            generate(in);
            in.selected = in.leaks;
        }
        try {
            // The second name matters: the run above may already have written report.pdf, and the
            // check at the end must look for a file that only this call could create.
            generate(in, QStringLiteral("second.pdf"));
            // Reached when no exception came. QFAIL records the failure and returns from the test.
            QFAIL("the report was written");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(path), e.what());
        }
        QVERIFY(!QFile::exists(m_env->docPath() + QStringLiteral("/second.pdf")));
    }

    void reportWithoutLeaksOrSelection_data()
    {
        QTest::addColumn<int>("leakCount");
        QTest::newRow("project without leaks") << 0;
        QTest::newRow("nothing selected") << 4;
    }
    // Six pages are expected in both cases: front page, three statistics pages, the list and the
    // notes. An empty selection gives a list page with nothing but its heading and the footer.
    void reportWithoutLeaksOrSelection()
    {
        QFETCH(int, leakCount);
        Inputs in;
        in.leaks = leaksWith(leakCount, [](Leak &, int) {});
        const QString file = generate(in);
        QCOMPARE(poppler::pageCount(file), 6);
        if (leakCount == 0) {
            // Without leaks the statistics pages have no text besides the footer, not even a
            // heading or an empty table. They still count as pages, so the list stays on page 5.
            for (int page = 2; page <= 4; ++page)
                QCOMPARE(poppler::text(file, page).simplified(), QStringLiteral("Page %1 of 6").arg(page));
            QVERIFY(simplifiedPage(file, 1).contains(QStringLiteral("Total Number of Leaks: 0")));
        }
        QCOMPARE(poppler::text(file, 5).simplified(), QStringLiteral("List of Leakages Page 5 of 6"));
    }

    // One row per way of grouping leaks. An empty firstColumn means that the labels are not
    // compared, and the table rows are given per table, in order.
    void statisticsRowsAndTables_data()
    {
        QTest::addColumn<std::vector<Leak>>("leaks");
        QTest::addColumn<int>("section"); // 2 locations, 3 groups, 4 grades
        QTest::addColumn<QList<int>>("tableRows");
        QTest::addColumn<QStringList>("firstColumn");
        QTest::addColumn<int>("slices"); // -1: no pie chart

        // Names are compared exactly: "hall A" and "Hall A " with a blank at its end are places of
        // their own. The fourth leak joins the first, so four leaks give three rows, in the order
        // in which the names first appear.
        QTest::newRow("letter case and blanks count")
            << leaksWith(4, [](Leak &l, int i) { l.location = QStringList{"Hall A", "hall A", "Hall A ", "Hall A"}[i]; })
            << 2 << QList<int>{3} << QStringList{"Hall A", "hall A", "Hall A "} << 3;
        // A table takes 20 rows, so the 21st group opens a second one.
        QTest::newRow("21 groups") << leaksWith(21, [](Leak &l, int i) { l.grp = QStringLiteral("G%1").arg(i + 1); })
                                   << 3 << QList<int>{20, 1} << QStringList{} << 21;
        // Five tables of 20 rows are the limit, which leaves 5 of 105 locations without a row. The
        // pie is not limited in this way and gets all 105 slices.
        QTest::newRow("105 locations")
            << leaksWith(105, [](Leak &l, int i) { l.location = QStringLiteral("Room %1").arg(i + 1); }) << 2
            << QList<int>{20, 20, 20, 20, 20} << QStringList{} << 105;
        // Levels 0 to 4 have a row even when no leak has that grade; any other grade found is
        // added after them, once. The pie has a slice for each of the six rows, empty ones
        // included.
        QTest::newRow("grade 7 after Level 4")
            << leaksWith(3, [](Leak &l, int i) { l.leakage_grade = QList<int>{7, 2, 7}[i]; }) << 4 << QList<int>{6}
            << QStringList{"Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Level 7"} << 6;
        // With a total loss of 0 no share can be worked out, so the pie is left out while the
        // table stays.
        QTest::newRow("no losses: no pie")
            << leaksWith(3, [](Leak &l, int) { l.calculate_loss = 0; }) << 2 << QList<int>{1} << QStringList{"Hall A"} << -1;
        QTest::newRow("no losses: no group pie")
            << leaksWith(3, [](Leak &l, int) { l.calculate_loss = 0; }) << 3 << QList<int>{1} << QStringList{"Line 1"} << -1;
        QTest::newRow("no losses: no grade pie")
            << leaksWith(3, [](Leak &l, int) { l.calculate_loss = 0; }) << 4 << QList<int>{5} << QStringList{} << -1;
    }
    // Builds a single statistics page as a block tree and checks it without writing a PDF, so the
    // number of tables, rows and slices is read directly.
    void statisticsRowsAndTables()
    {
        QFETCH(std::vector<Leak>, leaks);
        QFETCH(int, section);
        QFETCH(QList<int>, tableRows);
        QFETCH(QStringList, firstColumn);
        QFETCH(int, slices);
        const Project project = fixtures::project();
        ConsoleCapture console;
        const pdf::BlockPtr block = section == 2   ? PdfVXRApi::buildLeakStatisticsPage(leaks, project)
                                    : section == 3 ? PdfVXRApi::buildGroupStatisticsPage(leaks, project)
                                                   : PdfVXRApi::buildLeakGradeStatisticsPage(leaks, project);
        const auto tables = blocksIn<pdf::Table>(block);
        QList<int> rows;
        for (const pdf::Table *table : tables)
            rows << int(table->rows().size());
        QCOMPARE(rows, tableRows);
        if (!firstColumn.isEmpty()) {
            QStringList labels;
            for (const QStringList &row : tables[0]->rows())
                labels << row[0];
            QCOMPARE(labels, firstColumn);
        }
        const auto pies = blocksIn<pdf::PieChart>(block);
        QCOMPARE(int(pies.size()), slices < 0 ? 0 : 1);
        if (slices >= 0)
            QCOMPARE(int(pies[0]->slices().size()), slices);
        // The grade page has its bar chart even when there are no losses and hence no pie, since
        // the bars count leaks.
        if (section == 4) {
            QCOMPARE(blocksIn<pdf::BarChart>(block).size(), size_t(1));
            if (!pies.empty())
                QVERIFY(pies[0]->legendPlacement() == pdf::PieChart::LegendPlacement::Centred);
        } else {
            // Location and group pages print the lengths of all five tables, and an unused table
            // counts as 0. For 21 groups the lines give 20, 1, 0, 0 and 0.
            for (int t = 0; t < 5; ++t)
                QVERIFY(console.has(QStringLiteral("Length of t%1: %2").arg(t + 1).arg(t < rows.size() ? rows[t] : 0)));
        }
    }

    // Pins the printed lines of all three pages, word for word and in order. The pages are
    // therefore built in the order of the expected list, and an added or missing line anywhere
    // makes the test fail.
    void consoleLinesOfTheStatistics()
    {
        std::vector<Leak> leaks = leaksWith(2, [](Leak &l, int i) {
            l.location = i == 0 ? QStringLiteral("Hall A") : QStringLiteral("Hall B");
            l.leakage_grade = i == 0 ? 2 : 7;
            // Losses of 0.25 and 1.25 add up to 1.5, all exact in binary. Together with the costs
            // they show the number format: whole values keep one decimal, as in 960.0, and others
            // get the digits they need.
            l.calculate_loss = 0.25 + i;
        });
        ConsoleCapture console;
        const Project project = fixtures::project();
        PdfVXRApi::buildLeakStatisticsPage(leaks, project);
        PdfVXRApi::buildGroupStatisticsPage(leaks, project);
        PdfVXRApi::buildLeakGradeStatisticsPage(leaks, project);
        // The first entry lacks its number because the length of the first table differs from page
        // to page. mid(1) below skips it and takes the four zero lines that both pages share.
        const QStringList lengths{"Length of t1: ", "Length of t2: 0", "Length of t3: 0", "Length of t4: 0",
                                  "Length of t5: 0"};
        QStringList expected{"--------------- get location number , lost and cost ",
                             "total locations: 2",
                             "---------------- datatable for location statistic -------",
                             "Hall A, 1, 0.25, 960.0",
                             "Hall B, 1, 1.25, 960.0",
                             "dataTable length: 2",
                             "Length of t1: 2"};
        expected << lengths.mid(1)
                 << QStringList{"---------------- end of datatable for location statistic -------", "Total losses: 1.5",
                                "---------------- datatable for group statistic -------", "Line 1 2 1.5 1920.0",
                                "dataTable length: 1", "Length of t1: 1"}
                 << lengths.mid(1)
                 << QStringList{"---------------- datatable for group statistic -------", "Total losses: 1.5",
                                "---------------- datatable for grade statistic -------", "0 0 0.0 0.0", "1 0 0.0 0.0",
                                "2 1 0.25 960.0", "3 0 0.0 0.0", "4 0 0.0 0.0", "7 1 1.25 960.0",
                                "---------------- datatable for grade statistic -------"};
        QCOMPARE(console.lines(), expected);
    }

    // Looks at the finished page instead of the block tree: the column titles must come again
    // above the second table, after G20 and before G21.
    void twentyOneGroupsRepeatTheHeaderRow()
    {
        Inputs in;
        in.leaks = leaksWith(21, [](Leak &l, int i) { l.grp = QStringLiteral("G%1").arg(i + 1); });
        const QString file = generate(in);
        const QString groups = simplifiedPage(file, 3);
        QCOMPARE(groups.count(QStringLiteral("Group Number of leaks Leak losses(l/min) Leak costs(EUR)")), 2);
        QVERIFY(groups.indexOf(QStringLiteral("G20 1 100.00 960")) < groups.lastIndexOf(QStringLiteral("Group Number")));
        QVERIFY(groups.lastIndexOf(QStringLiteral("Group Number")) < groups.indexOf(QStringLiteral("G21 1 100.00 960")));
    }

    // The four losses add up to 1000, so each share is the loss divided by 10. A slice gets a
    // legend from 6% on, and the limit applies before rounding: 5.9% would be printed as 6% but
    // stays without a legend.
    void pieSlicesColoursAndLegends()
    {
        // Shares 5.9 %, 6.0 %, 44.05 % and 44.05 %.
        const std::vector<double> losses{59, 60, 440.5, 440.5};
        const std::vector<Leak> leaks = leaksWith(4, [&](Leak &l, int i) {
            l.location = QStringLiteral("Hall %1").arg(QChar(u'A' + i));
            l.calculate_loss = losses[size_t(i)];
        });
        const pdf::BlockPtr block = PdfVXRApi::buildLeakStatisticsPage(leaks, fixtures::project());
        const auto pies = blocksIn<pdf::PieChart>(block);
        QCOMPARE(pies.size(), size_t(1));
        const auto &slices = pies[0]->slices();
        QCOMPARE(slices.size(), size_t(4));
        QCOMPARE(slices[0].legend, QString());
        QCOMPARE(slices[1].legend, QStringLiteral("Hall B\n6%"));
        QCOMPARE(slices[2].legend, QStringLiteral("Hall C\n44%"));
        QCOMPARE(slices[3].value, 440.5);
        // Colours are counted from 1, so the slice at index 3 has colour 4.
        QCOMPARE(slices[3].color, report::sliceColor(4));
        QCOMPARE(pies[0]->title(), QStringLiteral("Leak losses by location"));

        const std::vector<std::pair<int, const char *>> palette{
            {1, "#ff6f00"}, {2, "#0d47a1"}, {11, "#f57f17"}, {12, "#ff8f00"}, {45, "#ffc107"}, {99, "#fff9c4"}};
        for (const auto &[position, colour] : palette)
            QCOMPARE(report::sliceColor(position).name(), QLatin1String(colour));
        QSet<QRgb> distinct;
        // No colour may occur twice within the palette. After its last position it starts again
        // from the first, which the comparison below checks.
        for (int i = 1; i <= report::kPaletteSize; ++i)
            distinct.insert(report::sliceColor(i).rgb());
        QCOMPARE(int(distinct.size()), report::kPaletteSize);
        QCOMPARE(report::sliceColor(report::kPaletteSize + 1), report::sliceColor(1));
    }

    // Whatever the content, a page never holds only its header and footer, and
    // nothing of a leak block is cut off.
    void noPageHoldsOnlyHeaderAndFooter_data()
    {
        QTest::addColumn<std::vector<Leak>>("leaks");
        QTest::addColumn<QString>("note"); // of the first leak, to be found whole

        QTest::newRow("six grade rows and a pie")
            << leaksWith(3, [](Leak &l, int i) { l.leakage_grade = QList<int>{7, 2, 7}[i]; }) << QString();
        QStringList words;
        // Numbered words of five characters, joined by blanks, take 6n - 1 characters, so the loop
        // ends at 251 words with 1,505 characters. Because each word is different, a lost,
        // repeated or misplaced one shows up in the comparison.
        for (int i = 1; words.join(QLatin1Char(' ')).size() < 1500; ++i)
            words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("a note of 1,500 characters") << leaksWith(2, [](Leak &, int) {}) << words.join(QLatin1Char(' '));
        words.clear();
        // The same rule gives 1,501 words with 9,005 characters here, enough to carry one leak's
        // note over a page break.
        for (int i = 1; words.join(QLatin1Char(' ')).size() < 9000; ++i)
            words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
        QTest::newRow("a note longer than a page") << leaksWith(2, [](Leak &, int) {}) << words.join(QLatin1Char(' '));
    }
    void noPageHoldsOnlyHeaderAndFooter()
    {
        QFETCH(std::vector<Leak>, leaks);
        QFETCH(QString, note);
        Inputs in;
        // Only the first leak gets the note, so each numbered word is expected once in the whole
        // report.
        if (!note.isEmpty())
            leaks[0].note = note;
        in.leaks = leaks;
        in.selected = leaks;
        const QString file = generate(in);
        const int pages = poppler::pageCount(file);
        for (int page = 1; page <= pages; ++page) {
            QString body = poppler::text(file, page);
            // The footer is taken out first. Without this no page would ever count as empty.
            body.remove(QStringLiteral("Page %1 of %2").arg(page).arg(pages));
            QVERIFY2(!body.simplified().isEmpty(), qPrintable(QStringLiteral("page %1 of %2").arg(page).arg(pages)));
        }
        if (!note.isEmpty()) {
            QStringList found;
            // A4 is 842 pt high and the bottom margin is 2 cm, about 57 pt. A word counts only if
            // it ends above that margin, at about 785 pt, so text running off the page is missing
            // from the result even though poppler still finds it.
            for (const poppler::Word &word : poppler::words(file))
                if (word.text.startsWith(QLatin1Char('w')) && word.box.bottom() < 842 - 2 * 72 / 2.54)
                    found << word.text;
            QCOMPARE(found.join(QLatin1Char(' ')), note);
        }
    }

    void picturesFillTheirColumn_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("landscape 4:3") << QSize(800, 600) << true;
        QTest::newRow("portrait 9:16") << QSize(900, 1600) << true;
        // Its block would not fit on an empty page at full width: drawn shorter.
        QTest::newRow("portrait 1:5") << QSize(400, 2000) << false;
    }
    // Measures how large the photos are drawn, from the pixel sizes of the embedded images at 200
    // dpi. Both photos have the same shape, and both must be on the page with the text of their
    // leak.
    void picturesFillTheirColumn()
    {
        QFETCH(QSize, photo);
        QFETCH(bool, fullWidth);
        Inputs in;
        in.leaks = leaksWith(1, [](Leak &leak, int) {
            leak.image1_url = QStringLiteral("images/a.jpg");
            leak.image2_url = QStringLiteral("images/b.jpg");
        });
        in.selected = in.leaks;
        writePicture(storage(QStringLiteral("images/a.jpg")), photo, Qt::red);
        writePicture(storage(QStringLiteral("images/b.jpg")), photo, Qt::green);
        const QString file = generate(in);

        // Twelve of the 32 parts of the text width less the block's padding, at 200 dpi.
        const double column = (595.0 - 2 * 2 * 72 / 2.54 - 20) * 12 / 32;
        const int listPage = pageWith(file, QStringLiteral("List of Leakages"));
        int drawn = 0;
        for (const poppler::Image &image : poppler::images(file)) {
            // The header logo is 39 pixels high, so a limit of 40 drops it and keeps the photos.
            if (image.page < listPage || image.height <= 40)
                continue; // the logo of the page header, 14 pt high
            ++drawn;
            // The proportions must survive the scaling, also where a photo is drawn smaller to
            // fit. The small tolerance allows for rounding to whole pixels.
            QVERIFY(std::abs(double(image.width) / image.height - double(photo.width()) / photo.height()) < 0.02);
            // On the page of the leak's text.
            QCOMPARE(image.page, pageWith(file, QStringLiteral("Notes:")));
            // At full width an image may differ by 1.5 pixels from rounding. The photo that is too
            // tall must be clearly narrower, by more than 10 pixels.
            if (fullWidth)
                QVERIFY2(std::abs(image.width - column * 200 / 72) <= 1.5, qPrintable(QString::number(image.width)));
            else
                QVERIFY2(image.width < column * 200 / 72 - 10, qPrintable(QString::number(image.width)));
        }
        QCOMPARE(drawn, 2);
    }

    // Leak blocks follow one another and a page takes as many as fit whole;
    // the first page of the list also holds its heading.
    void leakBlocksShareAPageWhenTheyFit_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<int>("leakCount");
        QTest::addColumn<QList<int>>("blocksPerPage");
        // Six blocks, two to a page, but just one on the first page because the heading takes some
        // of its room. The flatter 16:9 photos leave space for two blocks even there.
        QTest::newRow("landscape 4:3") << QSize(800, 600) << 6 << QList<int>{1, 2, 2, 1};
        QTest::newRow("landscape 16:9") << QSize(1600, 900) << 3 << QList<int>{2, 1};
        // Two such blocks are taller than a page: each moves on to the next.
        QTest::newRow("portrait 3:4") << QSize(600, 800) << 3 << QList<int>{1, 1, 1};
    }
    // Counts blocks and photos on each page between the start of the list and the notes, then
    // checks that the parts of each block stayed together.
    void leakBlocksShareAPageWhenTheyFit()
    {
        QFETCH(QSize, photo);
        QFETCH(int, leakCount);
        QFETCH(QList<int>, blocksPerPage);
        Inputs in;
        in.leaks = leaksWith(leakCount, [](Leak &leak, int i) {
            leak.tag = QStringLiteral("T%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            leak.note = QStringLiteral("note-of-%1").arg(i + 1);
            leak.image1_url = QStringLiteral("images/a.jpg");
            leak.image2_url = QStringLiteral("images/b.jpg");
        });
        in.selected = in.leaks;
        writePicture(storage(QStringLiteral("images/a.jpg")), photo, Qt::red);
        writePicture(storage(QStringLiteral("images/b.jpg")), photo, Qt::green);
        const QString file = generate(in);

        const int first = pageWith(file, QStringLiteral("List of Leakages"));
        const int notes = pageWith(file, QStringLiteral("Notes/Additional Info"));
        // One counter per list page; index 0 is the page with the list's heading. The notes follow
        // directly after the list, so the difference of the two page numbers is the length of the
        // list.
        QList<int> blocks(notes - first, 0);
        QList<int> photos(notes - first, 0);
        std::map<QString, int> pageOf;
        for (const poppler::Word &word : poppler::words(file)) {
            if (word.page < first || word.page >= notes)
                continue;
            // Each block has the column title "Tag" once, so counting this word counts the blocks.
            if (word.text == QLatin1String("Tag"))
                ++blocks[word.page - first];
            // Remembers the last page on which a word was seen. That is enough for the tags and
            // notes, which differ from leak to leak.
            pageOf[word.text] = word.page;
        }
        for (const poppler::Image &image : poppler::images(file))
            if (image.page >= first && image.page < notes && image.height > 40)
                ++photos[image.page - first];
        QCOMPARE(blocks, blocksPerPage);
        // No block is split: its tag, its note and both its photos are on one page.
        for (int i = 1; i <= leakCount; ++i) {
            // T001 is listed by its last three characters, as 001.
            const QString tag = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            // The count check comes first because operator[] inserts 0 for an unknown word.
            // Without it, a missing tag and a missing note would both give 0 and seem to share a
            // page.
            QVERIFY2(pageOf.count(tag) && pageOf[tag] == pageOf[QStringLiteral("note-of-%1").arg(i)], qPrintable(tag));
        }
        for (int page = 0; page < blocks.size(); ++page)
            QCOMPARE(photos[page], 2 * blocks[page]);
    }

    // Three wide letters or three Chinese characters are the widest short tags tried here. Had the
    // tag column been too narrow, the tag would be broken over two lines and the text "WWW
    // Location" would not be found in one.
    void wideTagsStayOnOneLine()
    {
        Inputs in;
        in.leaks = leaksWith(2, [](Leak &leak, int i) {
            leak.tag = i == 0 ? QStringLiteral("AWWW") : QStringLiteral("x压缩机");
        });
        in.selected = in.leaks;
        const QString file = generate(in);
        const QString list = simplifiedPage(file, 5) + simplifiedPage(file, 6);
        QVERIFY2(list.contains(QStringLiteral("WWW Location: Hall A")), qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("压缩机 Location: Hall A")), qPrintable(list));
    }

    // Rows past the five tables appear in none, but one line under the last
    // table counts them and sums them, so tables and totals agree.
    void rowsPastTheTablesAreSummedUnderThem_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("noun");
        QTest::newRow("105 locations") << 2 << QStringLiteral("locations");
        QTest::newRow("105 groups") << 3 << QStringLiteral("groups");
    }
    void rowsPastTheTablesAreSummedUnderThem()
    {
        QFETCH(int, section);
        QFETCH(QString, noun);
        // The 106 leaks have 105 different keys: indexes 104 and 105 both give "Key 105". The
        // number of rows left out (5) thus differs from the number of leaks in them (6), and a
        // mix-up of the two would be noticed.
        const std::vector<Leak> leaks = leaksWith(106, [section](Leak &l, int i) {
            // Two leaks in the last row; every row's losses differ.
            const QString key = QStringLiteral("Key %1").arg(std::min(i, 104) + 1);
            (section == 2 ? l.location : l.grp) = key;
            l.calculate_loss = i + 1;
            l.calculate_costs = 10 * (i + 1);
        });
        const pdf::BlockPtr block = section == 2 ? PdfVXRApi::buildLeakStatisticsPage(leaks, fixtures::project())
                                                 : PdfVXRApi::buildGroupStatisticsPage(leaks, fixtures::project());
        QStringList texts;
        for (const pdf::Text *text : blocksIn<pdf::Text>(block))
            texts << text->text();
        // Rows 101 to 105: leaks 101 to 106, losses 101 + ... + 106.
        const QString expected = QStringLiteral("5 more %1 are not in the tables: 6 leaks, leak losses 621.00 l/min, "
                                                "leak costs 6210 EUR")
                                     .arg(noun);
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
        // Nothing of the kind when every row has its place.
        const std::vector<Leak> fewer(leaks.begin(), leaks.begin() + 100);
        const pdf::BlockPtr full = PdfVXRApi::buildLeakStatisticsPage(fewer, fixtures::project());
        for (const pdf::Text *text : blocksIn<pdf::Text>(full))
            QVERIFY(!text->text().contains(QStringLiteral("not in the tables")));
    }

    void yearTotals_data()
    {
        QTest::addColumn<QString>("flowUnit");
        QTest::addColumn<double>("flowPerLeak");
        QTest::addColumn<double>("air");
        QTest::addColumn<double>("energy");
        QTest::addColumn<QString>("volumeUnit");
        // Two leaks, 8000 h, 6 kW per m³/min (16.99 kW per 100 cfm), 0.38 kg/kWh.
        QTest::newRow("l/min") << "l/min" << 100.0 << 96000.0 << 9600.0 << "m³";
        QTest::newRow("m3/h") << "m3/h" << 6.0 << 96000.0 << 9600.0 << "m³";
        // Air stays in cubic feet: 20 * 60 * 8000 = 9600000. For the energy the flow is first
        // turned into m³/min with 35.3146667 ft³ to the cubic metre, which gives about 27184 kWh.
        QTest::newRow("cfm") << "cfm" << 10.0 << 9600000.0 << 20.0 / 35.3146667 * 6 * 8000 << "ft³";
        // Units are exact texts: another one cannot be turned into air (NaN: none).
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("L/min, unknown") << "L/min" << 100.0 << none << none << "m³";
        QTest::newRow("empty unit") << "" << 100.0 << none << none << "m³";
    }
    // Flow and cost are plain sums over the leaks and exist for any unit: 100 + 101 gives 201.
    // Air, energy, CO2 and power flow depend on a known unit and have no value without one.
    void yearTotals()
    {
        QFETCH(QString, flowUnit);
        QFETCH(double, flowPerLeak);
        QFETCH(double, air);
        QFETCH(double, energy);
        QFETCH(QString, volumeUnit);
        Project project = fixtures::project();
        project.flow_unit = flowUnit;
        const std::vector<Leak> leaks = leaksWith(2, [&](Leak &l, int i) {
            l.calculate_loss = flowPerLeak;
            l.calculate_costs = 100 + i;
            l.leakage_grade = i == 0 ? 2 : 9;
        });
        const report::YearTotals t = report::yearTotals(project, leaks, ProjectEnergy{});
        QCOMPARE(t.leaks, qint64(2));
        QCOMPARE(t.flow, 2 * flowPerLeak);
        QCOMPARE(t.volumeUnit, volumeUnit);
        QCOMPARE(t.cost, 201.0);
        QCOMPARE(t.flowUnitKnown, !std::isnan(air));
        // NaN equals nothing, not even itself, so the marker for "no value" has to be tested with
        // isnan.
        if (std::isnan(air)) {
            QVERIFY(!t.air && !t.energy && !t.co2 && !t.powerFlow);
        } else {
            // The tolerance is relative because the expected values reach from thousands to
            // millions. value_or(-1) gives the message a number to print when there is no value.
            QVERIFY2(t.air && std::abs(*t.air - air) < 1e-6 * air, qPrintable(QString::number(t.air.value_or(-1))));
            QVERIFY2(t.energy && std::abs(*t.energy - energy) < 1e-6 * energy,
                     qPrintable(QString::number(t.energy.value_or(-1))));
            QVERIFY(t.co2 && std::abs(*t.co2 - energy * 0.38) < 1e-6 * energy);
        }
        // Levels 0 to 4 are named even with a count of 0, and grade 9 follows them because a leak
        // has it.
        QCOMPARE(PdfVXRApi::gradeCounts(t.byGrade),
                 QStringLiteral("Level 0: 0, Level 1: 0, Level 2: 1, Level 3: 0, Level 4: 0, Level 9: 1"));
    }

    // Sorts by cost, highest first, and adds up the share of the total row by row. The costs add
    // up to 90, so after 30, 60, 80 and 90 the shares are 33, 67, 89 and 100%.
    void repairPrioritiesByCost()
    {
        const std::vector<Leak> leaks =
            leaksWith(4, [](Leak &l, int i) { l.calculate_costs = QList<double>{10, 30, 20, 30}[i]; });
        QStringList order;
        QList<int> shares;
        for (const report::PriorityRow &row : report::repairPriorities(leaks)) {
            order << row.leak->id;
            shares << qRound(row.cumulativeShare);
        }
        // Equal costs keep the list order.
        QCOMPARE(order, (QStringList{"L2", "L4", "L3", "L1"}));
        QCOMPARE(shares, (QList<int>{33, 67, 89, 100}));
        // When nothing costs anything the total is 0, and the share must be 0 rather than the
        // result of a division by zero.
        const std::vector<Leak> free = leaksWith(2, [](Leak &l, int) { l.calculate_costs = 0; });
        for (const report::PriorityRow &row : report::repairPriorities(free))
            QCOMPARE(row.cumulativeShare, 0.0);

        // Repaired and verified leaks are left out, also from the total.
        const auto repairOf = [](const QString &id) {
            LeakRepair r;
            r.state = id == QLatin1String("L2")   ? LeakRepair::State::Repaired
                      : id == QLatin1String("L3") ? LeakRepair::State::Verified
                                                  : LeakRepair::State::Open;
            return r;
        };
        order.clear();
        shares.clear();
        QList<int> ranks;
        for (const report::PriorityRow &row : report::repairPriorities(leaks, repairOf)) {
            order << row.leak->id;
            shares << qRound(row.cumulativeShare);
            ranks << row.rank;
        }
        QCOMPARE(order, (QStringList{"L4", "L1"}));
        QCOMPARE(shares, (QList<int>{75, 100}));
        QCOMPARE(ranks, (QList<int>{1, 2}));
    }

    // What the flow unit does not allow shows as "n/a"; the priorities leave
    // out the leaks already repaired or verified, and say so.
    void summaryWithUnknownFlowUnitAndRepairedLeaks()
    {
        Inputs in;
        in.project.flow_unit = QStringLiteral("L/min");
        in.leaks = leaksWith(4, [](Leak &l, int i) {
            l.tag = QStringLiteral("T%1").arg(i + 1);
            l.flow_unit = QStringLiteral("L/min");
            l.calculate_costs = QList<double>{100, 400, 300, 200}[i];
        });
        in.selected = in.leaks;
        // The first value turns on the summary section, which then becomes page 2 and moves the
        // statistics back.
        in.options = ReportOptions{true, ProjectEnergy{}};
        LeakRepair repaired;
        repaired.state = LeakRepair::State::Repaired;
        LeakRepair verified;
        verified.state = LeakRepair::State::Verified;
        // Repairs are kept by leak id, not by tag: L2 is the leak with tag T2.
        in.options.repairs = {{QStringLiteral("L2"), repaired}, {QStringLiteral("L4"), verified}};
        const QString page = simplifiedPage(generate(in), 2);
        for (const char *line :
             {"Summary and repair priorities", "Total flow 400.00 L/min", "Air lost per year n/a",
              "Cost per year 1000 EUR/year", "Electrical energy per year n/a", "CO2 per year n/a",
              "The flow unit \"L/min\" is none of l/min, m3/h and cfm: air, energy and CO2 cannot be worked out",
              "Air lost per year = flow × 60 min × operating hours\n= n/a",
              "(each: as recorded with the leak; no formula for the flow unit \"L/min\")",
              "Electrical energy per year = flow × specific power × operating hours\n= n/a",
              "CO2 per year = electrical energy × CO2 factor\n= n/a",
              "2 leaks are left out: they are already repaired or verified.",
              "1 T3 Hall A Line 1 2 100.00 300 75%", "2 T1 Hall A Line 1 2 100.00 100 100%"})
            QVERIFY2(page.contains(QString::fromUtf8(line)), line);
        // The blanks around T2 and T4 restrict the search to whole words in a row. 192000000 is
        // 400 * 60 * 8000, the figure that would appear if the unknown unit were simply calculated
        // with.
        for (const char *gone : {" T2 ", " T4 ", "192000000", "kWh/year"})
            QVERIFY2(!page.contains(QString::fromUtf8(gone)), gone);

        // One repaired leak: the line says so in the singular.
        in.options.repairs.remove(QStringLiteral("L4"));
        // Only the project's unit changes while the leaks keep "L/min". The air lost is then given
        // as 400 * 60 * 8000 / 1000 = 192000 m³, so it is the project's unit that decides.
        in.project.flow_unit = QStringLiteral("l/min");
        const QString known = simplifiedPage(generate(in, QStringLiteral("known.pdf")), 2);
        QVERIFY(known.contains(QStringLiteral("1 leak is left out: it is already repaired or verified.")));
        QVERIFY(known.contains(QStringLiteral("Air lost per year 192000 m³/year")));
        QVERIFY(!known.contains(QStringLiteral("n/a")));
    }

    // The summary follows the front page: totals, the formulas with the values
    // used, and the priority list, whose header repeats on every page.
    void summarySectionFollowsTheFrontPage()
    {
        Inputs in;
        in.leaks = leaksWith(1000, [](Leak &l, int i) {
            l.tag = QStringLiteral("T%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            l.calculate_costs = i + 1;
            l.calculate_loss = 1;
        });
        in.selected = in.leaks;
        in.options = ReportOptions{true, ProjectEnergy{5, 0.5}};
        const QString file = generate(in);
        const QString page2 = simplifiedPage(file, 2);
        // The list begins with the dearest leak, T1000. Its 1000 of 500500 EUR are 0.2%, shown as
        // 0%. Tags appear in full here, unlike in the list of leakages.
        for (const char *line :
             {"Summary and repair priorities", "Leaks 1000 (Level 0: 0, Level 1: 0, Level 2: 1000, Level 3: 0, Level 4: 0)",
              "Total flow 1000.00 l/min", "Air lost per year 480000 m³/year", "Cost per year 500500 EUR/year",
              "Electrical energy per year 40000 kWh/year", "CO2 per year 20000 kg/year (20.0 t)",
              "= 1000.00 l/min × 60 × 8000 h ÷ 1000 = 480000 m³",
              "(each: flow × 60 × operating hours × Cost/1000m3 ÷ 1000000, Cost/1000m3 at 20.00 EUR)",
              "= 1000.00 l/min ÷ 1000 × 5.00 kW per m³/min × 8000 h = 40000 kWh", "= 40000 kWh × 0.500 kg/kWh = 20000 kg",
              "Rank Tag Location Group Grade Flow(l/min) Cost/year(EUR) Cumulative", "1 T1000 Hall A Line 1 2 1.00 1000 0%"})
            QVERIFY2(page2.contains(QString::fromUtf8(line)), line);
        const int statistics = pageWith(file, QStringLiteral("Leak Statistics"));
        // The summary starts on page 2, so the difference is its number of pages. At most 22 pages
        // for 1000 rows means about 46 rows to a page on average.
        QVERIFY2(statistics - 2 <= 22, qPrintable(QString::number(statistics)));
        for (int page = 3; page < statistics; ++page)
            QVERIFY(simplifiedPage(file, page).contains(QStringLiteral("Rank Tag Location Group Grade")));
        // The cheapest leak closes the list with rank 1000 and a share of 100%, on the last page
        // before the statistics.
        QVERIFY(simplifiedPage(file, statistics - 1).contains(QStringLiteral("1000 T0001 Hall A Line 1 2 1.00 1 100%")));
    }

    // The result is a whole number, and infinity or NaN cannot be converted to one. Such quotients
    // must therefore give 0.
    void percentOf_data()
    {
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("percent");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("a third") << 1.0 << 3.0 << 33;
        QTest::newRow("all") << 7.0 << 7.0 << 100;
        QTest::newRow("zero total") << 1.0 << 0.0 << 0;
        // 1e-320 is close to the smallest number a double can hold, so 5 divided by it overflows
        // to infinity. The next row divides it by itself, which is a normal 1 and gives 100%, so a
        // small total alone is no reason for 0.
        QTest::newRow("tiny total") << 5.0 << 1e-320 << 0;
        QTest::newRow("tiny share of a tiny total") << 1e-320 << 1e-320 << 100;
        QTest::newRow("infinite total") << 1.0 << inf << 0;
        // Infinity divided by infinity is NaN.
        QTest::newRow("infinite loss and total") << inf << inf << 0;
    }
    void percentOf()
    {
        QFETCH(double, loss);
        QFETCH(double, total);
        QFETCH(int, percent);
        QCOMPARE(report::percentOf(loss, total), percent);
    }

    // All three leaks have grade 2, so the bar at index 2 has the value 3 and the other four
    // levels still get their bars. The vertical axis is marked at 0 and at the largest count.
    void barChartMarksZeroAndTheLargestCount()
    {
        const std::vector<Leak> leaks = leaksWith(3, [](Leak &l, int) { l.leakage_grade = 2; });
        const pdf::BlockPtr block = PdfVXRApi::buildLeakGradeStatisticsPage(leaks, fixtures::project());
        const auto bars = blocksIn<pdf::BarChart>(block);
        QCOMPARE(bars.size(), size_t(1));
        QCOMPARE(bars[0]->markedValues(), (std::vector<double>{0, 3}));
        QCOMPARE(bars[0]->bars().size(), size_t(5));
        QCOMPARE(bars[0]->bars()[2].value, 3.0);
        QCOMPARE(bars[0]->horizontalTitle(), QStringLiteral("Leak Grade"));
        QCOMPARE(bars[0]->verticalTitle(), QStringLiteral("Number of Leaks"));
        QCOMPARE(bars[0]->barWidth(), 40.0);
    }

    // The short tag is the last three characters, or the whole tag if it has no more than three.
    void shortTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long") << QStringLiteral("ABC0042") << QStringLiteral("042");
        QTest::newRow("three") << QStringLiteral("A1B") << QStringLiteral("A1B");
        QTest::newRow("shorter") << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("empty") << QString() << QString();
        // These Chinese characters take two UTF-16 units each, so the tag has four characters in
        // seven units. Cutting off the last three units would split a character in the middle; the
        // count has to go by whole characters.
        QTest::newRow("outside the basic plane") << QStringLiteral("X𠀀𠀁𠀂") << QStringLiteral("𠀀𠀁𠀂");
    }
    void shortTag()
    {
        QFETCH(QString, tag);
        QFETCH(QString, shown);
        QCOMPARE(PdfVXRApi::shortTag(tag), shown);
    }
};

// Supplies main() and runs the slots of TestReport. The moc output is included after it because a
// class with Q_OBJECT that is declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestReport)
#include "test_report.moc"
