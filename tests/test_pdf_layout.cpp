/*
 * Builds documents from the pdf blocks, writes them out and reads the files back with poppler to
 * check where words, pictures and fonts ended up. initTestCase() loads the fonts whose families
 * newDocument() puts into the theme, and init() gives each test its own folder; render() then
 * writes a document there and returns its pagination, which is compared with what poppler finds.
 * Some results are read from the blocks themselves after rendering, such as column widths, drawn
 * sizes and legend boxes. Two tests skip the document and lay out single blocks against a
 * LayoutContext on an in-memory QPdfWriter.
 */
#include "pdf/bar_chart.h"
#include "pdf/containers.h"
#include "pdf/document.h"
#include "pdf/font_face.h"
#include "pdf/image_pipeline.h"
#include "pdf/picture_streams.h"
#include "pdf/picture.h"
#include "pdf/pie_chart.h"
#include "pdf/table.h"
#include "pdf/text.h"
#include "utils/assets.h"

#include "poppler.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <set>

using namespace pdf;

namespace {

// Qt's A4, which is also the page box written into the file.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
// 2 cm in points, about 56.69. That leaves 481.61 of the width and 728.61 of the height for
// content. The tests measure in points from the top left corner of the page, with y growing
// downwards.
constexpr double kMargin = 2 * 72 / 2.54;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;

template <class T, class... A>
std::shared_ptr<T> make(A &&...args)
{
    return std::make_shared<T>(std::forward<A>(args)...);
}

// Assigned to Section::footer, which supplies the page number and the page total. The total comes
// last in a right-aligned line, so its right edge lies on the margin.
BlockPtr footer(int page, int count)
{
    return make<Text>(QStringLiteral("Page %1 of %2").arg(page).arg(count), TextStyle{}, Qt::AlignRight);
}

std::vector<poppler::Word> onPage(const std::vector<poppler::Word> &words, int page)
{
    std::vector<poppler::Word> out;
    for (const auto &w : words)
        if (w.page == page)
            out.push_back(w);
    return out;
}

// Matches a word as a whole and returns the first hit; page 0 searches all pages, since page
// numbers start at 1. The pointer refers into the vector passed in, so that vector must outlive
// it: a temporary will do only within the same expression. A missing word gives nullptr.
const poppler::Word *find(const std::vector<poppler::Word> &words, const QString &text, int page = 0)
{
    for (const auto &w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    return nullptr;
}

} // namespace

class TestPdfLayout : public QObject {
    Q_OBJECT

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // QSaveFile puts the file in place only on commit(), so the output has to be committed before
    // poppler can open it by name. Exceptions from Document::write pass through, and then nothing
    // appears under the name.
    Pagination render(const Document &doc, const QString &file)
    {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot open the output");
        const Pagination p = doc.write(&out);
        if (!out.commit())
            throw std::runtime_error("cannot commit the output");
        return p;
    }
    // Names the families of the loaded fonts, so it can be called only after initTestCase() has
    // created both FontFace objects.
    Document newDocument() const
    {
        Document doc;
        doc.setTheme({m_regular->family(), m_bold->family()});
        return doc;
    }
    // Writes a single-colour picture of the given pixel size into the test's folder and returns
    // its path. Equal sizes and formats therefore give equal pixels, whatever the name.
    QString photo(const QString &name, QSize size, const char *format = "JPG") const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x80, 0xC0));
        const QString file = path(name);
        image.save(file, format);
        return file;
    }

    // Replaced before each test and each data row, so tests can reuse fixed file names without
    // meeting each other's output.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Loaded once and held for the whole run, because the themes refer to the fonts by family name
    // only.
    std::unique_ptr<FontFace> m_regular, m_bold;

private slots:
    void initTestCase()
    {
        // The root has to be set before the first assets::read, which is given paths relative to
        // it.
        assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
        m_regular = std::make_unique<FontFace>(assets::read(QStringLiteral("fonts/NotoSansSC-Regular.ttf")),
                                               QStringLiteral("fonts/NotoSansSC-Regular.ttf"));
        m_bold = std::make_unique<FontFace>(assets::read(QStringLiteral("fonts/NotoSansSC-Bold.ttf")),
                                            QStringLiteral("fonts/NotoSansSC-Bold.ttf"));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // To look at the pages: VXR_KEEP_TEST_PDFS=1 keeps the files and prints their folder.
        if (qEnvironmentVariableIsSet("VXR_KEEP_TEST_PDFS")) {
            // Without this the folder would vanish as soon as the next init() replaces m_dir.
            m_dir->setAutoRemove(false);
            qInfo("%s", qPrintable(m_dir->path()));
        }
    }

    void sectionsFlowWithHeaderAndFooterOnEveryPage()
    {
        Document doc = newDocument();
        QStringList lines;
        for (int i = 1; i <= 120; ++i)
            lines << QStringLiteral("line%1").arg(i);
        // The third section gets no content on purpose: it must still take up a page with its
        // header and footer.
        for (const QString &title : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            Section &s = doc.addSection();
            s.header = make<Text>(QStringLiteral("Header"), TextStyle{}, Qt::AlignRight);
            s.footer = footer;
            if (title == QLatin1String("first"))
                s.add(make<Text>(lines.join(QLatin1Char('\n'))));
            else if (title == QLatin1String("second"))
                s.add(make<Text>(QStringLiteral("Second section")));
        }
        const QString file = path(QStringLiteral("flow.pdf"));
        const Pagination p = render(doc, file);

        QCOMPARE(poppler::pageCount(file), p.pageCount);
        // firstPages holds one page number per section, counted from 1. A second section starting
        // on page 3 or later means that the first one filled at least two pages.
        QVERIFY2(p.firstPages[1] >= 3, "120 lines need more than one page");
        QCOMPARE(p.firstPages[0], 1);
        // The second section is one short line, so the third starts on the very next page; being
        // empty, the third also ends the document there.
        QCOMPARE(p.firstPages[2], p.firstPages[1] + 1);
        QCOMPARE(p.pageCount, p.firstPages[2]);

        const auto words = poppler::words(file);
        QStringList flowed;
        for (int page = 1; page <= p.pageCount; ++page) {
            const auto pageWords = onPage(words, page);
            const poppler::Word *header = find(pageWords, QStringLiteral("Header"));
            QVERIFY2(header, qPrintable(QStringLiteral("no header on page %1").arg(page)));
            QVERIFY(qAbs(header->box.right() - (kPageWidth - kMargin)) < 1);
            QVERIFY(qAbs(header->box.top() - kMargin) < 6);
            QVERIFY(poppler::text(file, page).contains(QStringLiteral("Page %1 of %2").arg(page).arg(p.pageCount)));
            // The footer must be the last thing poppler lists on a page, which makes the last word
            // the page total. Looking it up by text would be ambiguous, since on the last page the
            // page number and the total are the same word.
            const poppler::Word *total = &pageWords.back();
            QCOMPARE(total->text, QString::number(p.pageCount));
            QVERIFY(total && qAbs(total->box.right() - (kPageWidth - kMargin)) < 1);
            QVERIFY(total->box.bottom() <= kPageHeight - kMargin + 0.5);
            for (const auto &w : pageWords) {
                if (w.text.startsWith(QLatin1String("line"))) {
                    flowed << w.text;
                    // Strictly above the footer's top edge: a line that merely touches the footer
                    // fails as well.
                    QVERIFY2(w.box.bottom() < total->box.top(), "content runs into the footer");
                }
            }
        }
        // Comparing the whole list catches lines that are lost, repeated or swapped at a page
        // break.
        QCOMPARE(flowed, lines);
        QVERIFY(find(words, QStringLiteral("Second"), p.firstPages[1]));
        QCOMPARE(onPage(words, p.firstPages[2]).size(), size_t(5)); // Header, Page, N, of, N
    }

    void tableRepeatsItsHeaderRowOnEveryPage()
    {
        Document doc = newDocument();
        std::vector<QStringList> rows;
        // The third column runs from 10.25 to 700.25, so its numbers differ in length and only
        // right alignment gives them a common right edge. The .25 also marks these cells for the
        // search below.
        for (int i = 1; i <= 70; ++i)
            rows.push_back({QStringLiteral("key%1").arg(i), QString::number(i), QStringLiteral("%1.25").arg(i * 10)});
        auto table = make<Table>(QStringList{QStringLiteral("Location"), QStringLiteral("Count"),
                                             QStringLiteral("Leak losses(l/min)")},
                                 rows);
        table->setHeaderStyle(TextStyle{}.withBold().withColor(Qt::white));
        table->setHeaderBackground(QColor(0x42, 0x42, 0x42));
        table->setCellAlignments({Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight});
        Section &s = doc.addSection();
        s.footer = footer;
        s.add(make<Text>(QStringLiteral("Before")));
        s.add(table);
        const QString file = path(QStringLiteral("table.pdf"));
        const Pagination p = render(doc, file);
        QVERIFY(p.pageCount >= 2);

        const std::vector<double> &widths = table->columnWidths();
        QCOMPARE(widths.size(), size_t(3));
        // The columns share out the full text width of about 481.61 pt, with nothing left over.
        QVERIFY(qAbs(widths[0] + widths[1] + widths[2] - kTextWidth) < 0.01);
        QVERIFY2(widths[2] > widths[0] && widths[0] > widths[1], "columns follow their contents");

        const auto words = poppler::words(file);
        QStringList keys;
        for (int page = 1; page <= p.pageCount; ++page) {
            const auto pageWords = onPage(words, page);
            const poppler::Word *header = find(pageWords, QStringLiteral("Location"));
            QVERIFY2(header, qPrintable(QStringLiteral("header row missing on page %1").arg(page)));
            // Right edge of the number column, taken from the first such cell on each page; -1
            // means that none has been seen yet.
            double countRight = -1;
            for (const auto &w : pageWords) {
                if (w.text.startsWith(QLatin1String("key"))) {
                    keys << w.text;
                    QVERIFY(w.box.top() > header->box.bottom());
                    // Cells keep 5 pt of padding, so left-aligned text starts at about 61.69 pt.
                    QVERIFY(qAbs(w.box.left() - (kMargin + 5)) < 0.5);
                } else if (w.text.contains(QLatin1String(".25"))) {
                    if (countRight < 0)
                        countRight = w.box.right();
                    QVERIFY2(qAbs(w.box.right() - countRight) < 0.5, "right-aligned column");
                }
            }
            // The right edge is the margin less the 5 pt of padding, about 533.31 pt. On a page
            // with a header row but no data rows countRight would still be -1, so this fails there
            // too.
            QVERIFY(qAbs(countRight - (kPageWidth - kMargin - 5)) < 0.5);
        }
        QCOMPARE(keys.size(), 70);
        for (int i = 0; i < 70; ++i)
            QCOMPARE(keys[i], QStringLiteral("key%1").arg(i + 1));
    }

    void blocksFlowOrMoveWhole_data()
    {
        QTest::addColumn<bool>("keepTogether");
        QTest::addColumn<bool>("headingKeptWithNext");
        QTest::addColumn<int>("pageOfFirstLine");
        // The column is free to break, so its first line uses the space left on page 1 while its
        // last line moves on.
        QTest::newRow("column flows") << false << false << 1;
        QTest::newRow("kept together") << true << false << 2;
        QTest::newRow("heading fits, what follows does not") << true << true << 2;
    }
    void blocksFlowOrMoveWhole()
    {
        QFETCH(bool, keepTogether);
        QFETCH(bool, headingKeptWithNext);
        QFETCH(int, pageOfFirstLine);
        Document doc = newDocument();
        Section &s = doc.addSection();
        // Uses up the page except for 40 pt, enough for one line of text but not for the blocks of
        // three or four lines that follow.
        s.add(make<Spacer>(kPageHeight - 2 * kMargin - 40));
        if (headingKeptWithNext) {
            // "alpha" alone fits on the first page.
            auto heading = make<KeepTogether>(make<Text>(QStringLiteral("alpha")));
            // The heading would fit into the 40 pt by itself. The block after it does not, and
            // this flag makes the heading move along instead of staying behind alone.
            heading->setKeepWithNext(true);
            s.add(heading);
            s.add(make<KeepTogether>(make<Column>(std::vector<BlockPtr>{
                make<Text>(QStringLiteral("beta")), make<Text>(QStringLiteral("gamma")),
                make<Text>(QStringLiteral("delta"))})));
        } else {
            auto column = make<Column>(std::vector<BlockPtr>{
                make<Text>(QStringLiteral("alpha")), make<Text>(QStringLiteral("beta")),
                make<Text>(QStringLiteral("gamma")), make<Text>(QStringLiteral("delta"))});
            s.add(keepTogether ? BlockPtr(make<KeepTogether>(column)) : BlockPtr(column));
        }
        const QString file = path(QStringLiteral("keep.pdf"));
        QCOMPARE(render(doc, file).pageCount, 2);
        const auto words = poppler::words(file);
        QCOMPARE(find(words, QStringLiteral("alpha"))->page, pageOfFirstLine);
        // Holds in all three cases: the last line never fits on the first page, so only the place
        // of "alpha" tells them apart.
        QCOMPARE(find(words, QStringLiteral("delta"))->page, 2);
    }

    void longWordsBreakOrStayWhole_data()
    {
        QTest::addColumn<int>("wrap");
        QTest::addColumn<int>("lines");
        // The wrap mode travels through the table as an int and is cast back to Text::Wrap before
        // use.
        QTest::newRow("anywhere") << int(Text::Wrap::Anywhere) << 2;
        QTest::newRow("at words only") << int(Text::Wrap::Words) << 1;
    }
    void longWordsBreakOrStayWhole()
    {
        QFETCH(int, wrap);
        QFETCH(int, lines);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Layout needs a paint device for its font measurements, not a document, so a writer on a
        // memory buffer is enough here.
        const LayoutContext ctx(&writer, {m_regular->family(), m_bold->family()});
        Text date(QStringLiteral("2021-05-03"));
        date.setWrap(Text::Wrap(wrap));
        // At 70 % of its natural width the date cannot fit on one line. It has no blank to break
        // at, so breaking anywhere gives two lines, while breaking at words leaves one line that
        // is wider than the space.
        date.layout(ctx, date.naturalWidth(ctx) * 0.7);
        QCOMPARE(date.lineCount(), lines);
        // Words still wrap at their boundaries.
        Text value(QStringLiteral("6.50 bar"));
        value.setWrap(Text::Wrap(wrap));
        value.layout(ctx, value.naturalWidth(ctx) * 0.7);
        // The blank gives both modes a place to break, so the expected count does not depend on
        // the data row.
        QCOMPARE(value.lineCount(), 2);
    }

    void rowsPlaceCellsByRatiosAndFixedWidths()
    {
        Document doc = newDocument();
        Section &s = doc.addSection();
        // Ratios 1:2:1 split the 481.61 pt into a quarter, a half and a quarter. The cells
        // therefore start 0, 120.40 and 361.20 pt from the left margin.
        s.add(make<Row>(std::vector<Row::Cell>{Row::flex(1, make<Text>(QStringLiteral("A1"))),
                                               Row::flex(2, make<Text>(QStringLiteral("B2"))),
                                               Row::flex(1, make<Text>(QStringLiteral("C3")))}));
        // Fixed cells take their 60 and 100 pt first and the flexible one gets the remaining
        // 321.61 pt. The middle text is too long for 100 pt, so it wraps and sets the height of
        // the row, which gives the bottom-aligned cell something to align with.
        auto fixedRow = make<Row>(std::vector<Row::Cell>{
            Row::fixed(60, make<Text>(QStringLiteral("Label:"))),
            Row::fixed(100, make<Text>(QStringLiteral("one two three four five six seven"))),
            Row::flex(1, make<Text>(QStringLiteral("Bottom"), TextStyle{}, Qt::AlignRight), Qt::AlignBottom)});
        s.add(fixedRow);
        auto tall = make<Row>(std::vector<Row::Cell>{Row::flex(1, make<Text>(QStringLiteral("Tall")))});
        // A set height replaces the height of the content: one line of text would need far less
        // than these 56.69 pt.
        tall->setHeight(cm(2));
        s.add(tall);
        s.add(make<Text>(QStringLiteral("After"), TextStyle{}, Qt::AlignHCenter));
        const QString file = path(QStringLiteral("rows.pdf"));
        render(doc, file);
        const auto words = poppler::words(file);

        QVERIFY(qAbs(find(words, QStringLiteral("A1"))->box.left() - kMargin) < 0.5);
        QVERIFY(qAbs(find(words, QStringLiteral("B2"))->box.left() - (kMargin + kTextWidth / 4)) < 0.5);
        QVERIFY(qAbs(find(words, QStringLiteral("C3"))->box.left() - (kMargin + kTextWidth * 3 / 4)) < 0.5);

        QVERIFY(qAbs(find(words, QStringLiteral("one"))->box.left() - (kMargin + 60)) < 0.5);
        const poppler::Word *seven = find(words, QStringLiteral("seven"));
        QVERIFY2(seven->box.top() > find(words, QStringLiteral("one"))->box.bottom(), "wraps at 100 pt");
        const poppler::Word *bottom = find(words, QStringLiteral("Bottom"));
        // "seven" stands on the last line of the wrapped text, so its lower edge marks the foot of
        // the row.
        QVERIFY(qAbs(bottom->box.bottom() - seven->box.bottom()) < 0.5);
        QVERIFY(qAbs(bottom->box.right() - (kPageWidth - kMargin)) < 0.5);

        const poppler::Word *tallWord = find(words, QStringLiteral("Tall"));
        const poppler::Word *after = find(words, QStringLiteral("After"));
        // Same font and size, so the distance between the tops is the row height.
        QVERIFY(qAbs(after->box.top() - tallWord->box.top() - cm(2)) < 0.5);
        // Both margins are equal, so the middle of the text area is also the middle of the page,
        // 297.5 pt.
        QVERIFY(qAbs(after->box.center().x() - kPageWidth / 2) < 0.5);
    }

    void picturesAreDecodedAtPrintSize_data()
    {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QSize>("embedded");
        // 200 dpi of the drawn size: 8 cm = 226.77 pt -> 630 px.
        QTest::newRow("photo 8 cm wide") << QSize(4000, 3000) << cm(8) << 0.0 << QSize(630, 473);
        // 14 pt at 200 dpi are 38.89 px and the 7 pt of width are 19.44 px; both are rounded up,
        // to 39 and 20. A width or height of 0 in this table means that it is not set.
        QTest::newRow("portrait 14 pt high") << QSize(300, 600) << 0.0 << 14.0 << QSize(20, 39);
        // With both limits set the picture keeps its shape and the tighter one decides: a square
        // in 100 by 50 pt is drawn 50 pt wide, 138.89 px, rounded up to 139.
        QTest::newRow("fits a box") << QSize(1000, 1000) << 100.0 << 50.0 << QSize(139, 139);
        // 8 cm would call for 630 px, but the source has only 100, so it is embedded as it is.
        QTest::newRow("never enlarged") << QSize(100, 50) << cm(8) << 0.0 << QSize(100, 50);
    }
    void picturesAreDecodedAtPrintSize()
    {
        QFETCH(QSize, natural);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QSize, embedded);
        auto picture = make<Picture>(ImageSource::fromFile(photo(QStringLiteral("p.jpg"), natural)));
        if (width > 0)
            picture->setWidth(width);
        if (height > 0)
            picture->setHeight(height);
        Document doc = newDocument();
        doc.addSection().add(picture);
        const QString file = path(QStringLiteral("picture.pdf"));
        render(doc, file);

        const QSizeF drawn = picture->drawnSize();
        // The drawn size has to keep the exact proportions of the source and must not be derived
        // from the rounded pixels: 630 by 473 gives 1.3319 instead of 1.3333, far outside this
        // tolerance.
        QVERIFY(qAbs(drawn.width() / drawn.height() - double(natural.width()) / natural.height()) < 1e-9);
        const auto images = poppler::images(file);
        QCOMPARE(images.size(), size_t(1));
        QCOMPARE(QSize(images[0].width, images[0].height), embedded);
    }

    void pictureOnEveryPageIsEmbeddedOnce_data()
    {
        QTest::addColumn<int>("photoQuality");
        QTest::newRow("encoded by the writer") << 0;
        QTest::newRow("encoded ahead") << 85;
    }
    void pictureOnEveryPageIsEmbeddedOnce()
    {
        QFETCH(int, photoQuality);
        Document doc = newDocument();
        doc.setPhotoQuality(photoQuality);
        // One Picture object serves as the header of all three sections, so its pixels should be
        // stored once and referred to from each page.
        auto logo = make<Picture>(ImageSource::fromFile(photo(QStringLiteral("logo.png"), {400, 100}, "PNG")),
                                  Qt::AlignRight);
        logo->setHeight(14);
        for (int i = 0; i < 3; ++i) {
            Section &s = doc.addSection();
            s.header = logo;
            // The three photo files have equal pixels but different names. They are still expected
            // as three separate objects, so sharing must not go by content.
            s.add(make<Picture>(ImageSource::fromFile(photo(QStringLiteral("p%1.jpg").arg(i), {800, 600}))));
        }
        const QString file = path(QStringLiteral("logo.pdf"));
        QCOMPARE(render(doc, file).pageCount, 3);
        const auto images = poppler::images(file);
        // poppler lists uses, not stored objects: three pages with a logo and a photo each give
        // six entries.
        QCOMPARE(images.size(), size_t(6));
        std::set<int> logoObjects, photoObjects;
        // The logo is told apart by its pixel height: 14 pt at 200 dpi are 38.89 px, rounded up to
        // 39. Collecting object numbers in sets then counts what is really stored.
        for (const auto &image : images)
            (image.height == 39 ? logoObjects : photoObjects).insert(image.object);
        QCOMPARE(logoObjects.size(), size_t(1));
        QCOMPARE(photoObjects.size(), size_t(3));
    }

    void undecodablePictureEndsWritingNamingIt_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("file") << true;
        QTest::newRow("bytes") << false;
    }
    void undecodablePictureEndsWritingNamingIt()
    {
        QFETCH(bool, fromFile);
        const QString broken = path(QStringLiteral("broken.jpg"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
        f.close();
        // Bytes have no path to report, so the caller supplies the name that has to appear in the
        // error.
        const ImageSource source = fromFile ? ImageSource::fromFile(broken)
                                            : ImageSource::fromData("not a picture", QStringLiteral("leak-7 picture 1"));
        Document doc = newDocument();
        doc.addSection().add(make<Picture>(source));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        try {
            doc.write(&out);
            // QFAIL records the failure and returns from the test, so it does not end up in the
            // catch block below.
            QFAIL("writing succeeded");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(source.name()), e.what());
        }
    }

    void pipelineHoldsOnlyAFewDecodedPictures()
    {
        const QString file = photo(QStringLiteral("p.jpg"), {400, 300});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        const LayoutContext ctx(&writer, {});
        Picture header(ImageSource::fromFile(file));
        // Each picture is laid out before the pipeline sees it, since the size to decode at
        // depends on the size it is drawn at.
        header.layout(ctx, 20);
        // Held through unique_ptr so that the pictures stay where they are when the vector grows;
        // uses keeps plain pointers to them.
        std::vector<std::unique_ptr<Picture>> pictures;
        std::vector<const Picture *> uses;
        for (int i = 0; i < 40; ++i) {
            pictures.push_back(std::make_unique<Picture>(ImageSource::fromFile(file)));
            pictures.back()->layout(ctx, 100);
            // The header comes before each of the 40 pictures, giving 80 uses in drawing order. It
            // is needed again until its 40th use, while each of the other pictures is needed once.
            uses.push_back(&header);
            uses.push_back(pictures.back().get());
        }
        ImagePipeline pipeline(uses, 4);
        // Taken in the same order as the list handed to the constructor. The limit of 4 must hold
        // after each step, with the recurring header counted in.
        for (const Picture *use : uses) {
            QString error;
            QVERIFY(!pipeline.take(use, &error).isNull());
            QVERIFY2(pipeline.held() <= 4, qPrintable(QString::number(pipeline.held())));
        }
        // After the last use nothing may stay in memory, not even the header that was shared by 40
        // uses.
        QCOMPARE(pipeline.held(), 0);
    }

    void chartsKeepTheirModelAndDrawTheirTexts()
    {
        // The third slice has no label, so it must be drawn without a legend; the later search for
        // "4%" checks that no share is printed for it either.
        auto pie = make<PieChart>(cm(10), std::vector<PieChart::Slice>{
                                              {50, QColor(0xFF, 0x6F, 0x00), QStringLiteral("Hall A\n50%")},
                                              {46, QColor(0x0D, 0x47, 0xA1), QStringLiteral("Hall B\n46%")},
                                              {4, QColor(0x00, 0x60, 0x64), QString()}});
        pie->setTitle(QStringLiteral("Losses by hall"), TextStyle{}.withBold());
        auto bars = make<BarChart>(cm(7), std::vector<BarChart::Bar>{{QStringLiteral("Level 0"), 0},
                                                                     {QStringLiteral("Level 1"), 7},
                                                                     {QStringLiteral("Level 2"), 3}});
        bars->setTitle(QStringLiteral("Counts"), TextStyle{}.withBold());
        bars->setAxisTitles(QStringLiteral("Leak Grade"), QStringLiteral("Number of Leaks"));
        bars->setBarStyle(40, QColor(0x0D, 0x47, 0xA1), QColor(0x42, 0x42, 0x42), 1.5);
        Document doc = newDocument();
        Section &s = doc.addSection();
        s.add(make<Column>(std::vector<BlockPtr>{pie, bars}));
        const QString file = path(QStringLiteral("charts.pdf"));
        QCOMPARE(render(doc, file).pageCount, 1);

        // findAll has to look inside containers, because both charts sit in a Column and not
        // directly in the section.
        const auto pies = doc.findAll<PieChart>();
        QCOMPARE(pies.size(), size_t(1));
        QCOMPARE(pies[0]->slices().size(), size_t(3));
        // The bars are 0, 7 and 3, but only zero and the highest value get a mark on the axis.
        QCOMPARE(doc.findAll<BarChart>()[0]->markedValues(), (std::vector<double>{0, 7}));

        const QString text = poppler::text(file);
        // "Number of Leaks" is left out because it is set vertically; its words are checked by
        // their boxes further down.
        for (const char *expected : {"Losses by hall", "Hall A", "50%", "Hall B", "46%", "Counts", "Level 0",
                                     "Level 1", "Level 2", "Leak Grade"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(!text.contains(QLatin1String("4%")));

        const auto words = poppler::words(file);
        // The vertical title reads from bottom to top: its words are stacked upwards.
        const poppler::Word *number = find(words, QStringLiteral("Number"));
        // With y growing downwards, a word further up has the smaller values: "Leaks" must end
        // above the point where "Number" begins. A box that is taller than wide shows that the
        // word is turned.
        const poppler::Word *leaks = find(words, QStringLiteral("Leaks"));
        QVERIFY(number && leaks);
        QVERIFY(leaks->box.bottom() < number->box.top());
        QVERIFY(number->box.height() > number->box.width());
        // Marks 0 and 7 sit left of the plot, 7 above 0.
        const QRectF plot = bars->plotArea();
        const poppler::Word *seven = nullptr;
        const poppler::Word *zero = nullptr;
        for (const auto &w : words) {
            // plotArea() is relative to the chart, which starts at the left margin, hence the
            // added kMargin. Requiring words left of the plot keeps out the 0 of the label "Level
            // 0".
            if (w.box.right() < kMargin + plot.left() && w.box.width() < w.box.height()) {
                if (w.text == QLatin1String("7"))
                    seven = &w;
                else if (w.text == QLatin1String("0"))
                    zero = &w;
            }
        }
        QVERIFY(seven && zero);
        // The plot spans exactly from 0 to the highest bar, so the two marks lie one plot height
        // apart.
        QVERIFY(qAbs(zero->box.center().y() - seven->box.center().y() - plot.height()) < 1);
    }

    // With a photo quality, the photos are embedded as JPEGs of that quality
    // in place of their stand-ins: the file is smaller, the same pictures are
    // shown at the same places and sizes (one drawn twice is held once, one
    // with transparency keeps its mask), the text and the pages are as before.
    void photosAreEmbeddedAtTheChosenQuality()
    {
        // Gradients with noise on top, because a flat picture would compress to almost nothing at
        // any quality and the file sizes could not be told apart.
        QImage textured(1200, 900, QImage::Format_RGB32);
        quint32 seed = 7;
        for (int y = 0; y < textured.height(); ++y)
            for (int x = 0; x < textured.width(); ++x) {
                // A linear congruential generator that relies on unsigned arithmetic wrapping at
                // 32 bits. With its fixed seed each run gets the same picture; the top four bits
                // give a grain of 0 to 15.
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28);
                textured.setPixel(x, y, qRgb((x / 5 + grain) % 256, (y / 4 + grain) % 256, (x + y) / 9 % 256));
            }
        const QString source = path(QStringLiteral("textured.png"));
        QVERIFY(textured.save(source));
        const QString upright = path(QStringLiteral("upright.jpg"));
        // Turned by 90 degrees, so 900 by 1200 pixels, and saved as a JPEG so that a source which
        // is already compressed is covered too.
        QVERIFY(textured.transformed(QTransform().rotate(90)).save(upright));
        QImage clear(300, 300, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // An opaque square inside a clear border of 50 pixels, with its rows from 50 to 99 half
        // transparent. The mask thus holds clear, partial and full coverage.
        for (int y = 50; y < 250; ++y)
            for (int x = 50; x < 250; ++x)
                clear.setPixel(x, y, qRgba(200, x % 256, y % 256, y < 100 ? 128 : 255));
        const QString transparent = path(QStringLiteral("transparent.png"));
        QVERIFY(clear.save(transparent));

        // Builds the same document for each quality, so that differences between the two files
        // come from the way the photos are encoded. Quality 0 leaves the encoding to the writer.
        const auto build = [&](int quality, const QString &name) {
            Document doc = newDocument();
            doc.setPhotoQuality(quality);
            Section &s = doc.addSection();
            const auto add = [&](const QString &file, double width) {
                auto picture = make<Picture>(ImageSource::fromFile(file));
                picture->setWidth(width);
                s.add(picture);
            };
            s.add(make<Text>(QStringLiteral("photo0")));
            add(source, cm(8));
            add(transparent, cm(4));
            s.add(make<Text>(QStringLiteral("photo1")));
            add(upright, cm(5));
            // The same source at another width needs other pixels: 6 cm are 473 px against 630 px
            // for 8 cm. It therefore becomes an object of its own, while the 8 cm one added again
            // below is shared.
            add(source, cm(6));
            s.add(make<Text>(QStringLiteral("photo0 again")));
            add(source, cm(8));
            const QString file = path(name);
            render(doc, file);
            return file;
        };
        const QString writers = build(0, QStringLiteral("q94.pdf"));
        const QString ours = build(85, QStringLiteral("q85.pdf"));
        // At least a tenth smaller, so that small differences in the surrounding structure cannot
        // pass for a gain.
        QVERIFY2(QFileInfo(ours).size() < QFileInfo(writers).size() * 0.9,
                 qPrintable(QStringLiteral("%1 against %2").arg(QFileInfo(ours).size()).arg(QFileInfo(writers).size())));
        const auto listed = [](const QString &file) {
            QList<QList<int>> out;
            for (const poppler::Image &image : poppler::images(file))
                out << QList<int>{image.page, image.width, image.height, image.object};
            return out;
        };
        // Object numbers are compared as well as pages and pixel sizes, so replacing the photos
        // must leave the numbering and the sharing of objects as they were.
        QCOMPARE(listed(ours), listed(writers));
        QCOMPARE(poppler::text(ours), poppler::text(writers));

        // Page by page, the pictures look the same.
        const auto pages = [&](const QString &file, const QString &prefix) {
            // Draws the pages at 30 dpi, roughly 248 by 351 pixels, which evens out fine
            // compression noise. Any message on the error stream counts as a failure, because
            // poppler may complain about a damaged file and still exit with 0.
            QProcess render;
            render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                                      file, path(prefix)});
            render.waitForFinished(60000);
            if (render.exitCode() != 0 || !render.readAllStandardError().isEmpty())
                return QList<QImage>();
            QList<QImage> out;
            // Collects the pages by prefix, so no other PNG in the folder may start with it; the
            // sources saved above begin with "t". Sorting by name puts the pages in order.
            for (const QString &png : QDir(m_dir->path()).entryList({prefix + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
                out << QImage(path(png)).convertToFormat(QImage::Format_RGB32);
            return out;
        };
        const QList<QImage> expected = pages(writers, QStringLiteral("w"));
        const QList<QImage> got = pages(ours, QStringLiteral("o"));
        // An empty list stands for a failed run. Checking one list is enough, since the comparison
        // of the sizes catches the other.
        QVERIFY2(!got.isEmpty(), "poppler cannot render the file or complains about it");
        QCOMPARE(got.size(), expected.size());
        for (int page = 0; page < got.size(); ++page) {
            QCOMPARE(got[page].size(), expected[page].size());
            // Mean absolute difference per colour channel on the scale of 0 to 255. The white of
            // the page counts too, so the limit of 2 applies to the page as a whole and not to
            // each photo.
            double difference = 0;
            for (int y = 0; y < got[page].height(); ++y)
                for (int x = 0; x < got[page].width(); ++x) {
                    const QRgb a = got[page].pixel(x, y), b = expected[page].pixel(x, y);
                    difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            difference /= 3.0 * got[page].width() * got[page].height();
            QVERIFY2(difference < 2, qPrintable(QStringLiteral("page %1 differs by %2").arg(page + 1).arg(difference)));
        }

        // The stand-ins are only replaced in the file they were counted for.
        QFile written(writers);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        std::vector<EmbeddedPicture> drawn;
        std::set<int> seen;
        for (const poppler::Image &image : poppler::images(writers)) {
            // insert() reports true only for a new object number, so repeated uses and the mask
            // are skipped and the list keeps the order of first appearance.
            if (seen.insert(image.object).second)
                drawn.push_back({QSize(image.width, image.height), {}, {}});
        }
        // The transparent picture's mask is listed under the picture's object.
        QCOMPARE(drawn.size(), size_t(4));
        // The four are the textured photo at 8 cm, the transparent one, the upright one and the
        // textured one at 6 cm. With matching sizes and no new data for any of them, the bytes
        // must come back unchanged.
        const std::optional<QByteArray> same = embedPictures(bytes, drawn);
        QVERIFY(same);
        QCOMPARE(*same, bytes);
        // One pixel of difference means that the list does not belong to this file. The result is
        // then empty, and no partly changed file is handed back.
        drawn[1].drawn.rwidth() += 1;
        QVERIFY(!embedPictures(bytes, drawn));
        drawn.pop_back();
        QVERIFY(!embedPictures(bytes, drawn));
        // Even with no pictures to replace, a file whose structure is not the expected one is
        // turned down.
        QVERIFY(!embedPictures("%PDF-1.4\nnot what Qt writes\nstartxref\n12\n%%EOF\n", {}));
    }

    // The properties reach the document information and well-formed XMP
    // metadata, whatever characters the names hold.
    void propertiesAreWrittenAsWellFormedXmp()
    {
        Document doc = newDocument();
        // Covers the characters that XML needs escaped, as well as the control character 0x01,
        // which XML 1.0 does not allow even in escaped form. It has to be dropped while the text
        // around it stays.
        const QString company = QStringLiteral("A&B <Leak> \"Hunters\"\x01 压缩");
        // The %1 in the title must survive as it stands; filling the metadata by chained arg()
        // calls could mistake it for a placeholder.
        doc.setProperties({QStringLiteral("Leak Report: %1 & more"), company, QStringLiteral("Survey"), QStringLiteral("VXR")});
        doc.addSection().add(make<Text>(QStringLiteral("body")));
        const QString file = path(QStringLiteral("properties.pdf"));
        render(doc, file);
        const QString xmp = poppler::info(file, true);
        QXmlStreamReader reader(xmp.mid(xmp.indexOf(QLatin1String("<x:xmpmeta"))));
        QStringList creators;
        while (!reader.atEnd()) {
            // The title is also written as an li element but carries an xml:lang attribute, which
            // is how it is told apart from the creator.
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("li")
                && !reader.attributes().hasAttribute(QLatin1String("xml:lang")))
                creators << reader.readElementText();
        }
        // Only a premature end is tolerated. An unescaped & or < in a name would be reported as a
        // different error and fail here.
        QVERIFY2(!reader.hasError() || reader.error() == QXmlStreamReader::PrematureEndOfDocumentError,
                 qPrintable(reader.errorString() + QLatin1Char('\n') + xmp));
        QCOMPARE(creators, QStringList{QStringLiteral("A&B <Leak> \"Hunters\" 压缩")});
        QVERIFY(poppler::info(file).contains(QStringLiteral("Leak Report: %1 & more")));
    }

    // Spacing that does not fit at the foot of a page is dropped: it never
    // makes a page of its own.
    void spacingNeverStartsAPage_data()
    {
        QTest::addColumn<bool>("padded");
        QTest::newRow("a spacer ends the section") << false;
        QTest::newRow("a padding's bottom margin ends the section") << true;
    }
    void spacingNeverStartsAPage()
    {
        QFETCH(bool, padded);
        Document doc = newDocument();
        Section &s = doc.addSection();
        // Leaves 30 pt on the page. The line "last" fits, but together with the 28.35 pt of
        // spacing after it the space is exceeded.
        s.add(make<Spacer>(kPageHeight - 2 * kMargin - 30));
        if (padded) {
            s.add(make<Padding>(QMarginsF(0, 0, 0, cm(1)), make<Text>(QStringLiteral("last"))));
        } else {
            s.add(make<Text>(QStringLiteral("last")));
            s.add(make<Spacer>(cm(1)));
        }
        doc.addSection().add(make<Text>(QStringLiteral("next")));
        const QString file = path(QStringLiteral("spacing.pdf"));
        const Pagination p = render(doc, file);
        // If the spacing were carried over, it would take page 2 for itself and push "next" to
        // page 3.
        QCOMPARE(p.pageCount, 2);
        QCOMPARE(find(poppler::words(file), QStringLiteral("next"))->page, 2);
    }

    // Legends wrap, or are shortened keeping their share, so that the pie
    // keeps a usable size and no legend leaves the chart's box.
    void pieLegendsWrapAndStayInTheBox_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("50 Latin characters") << QStringLiteral("Compressor station north, ring main valve 12 A-B") << false;
        QTest::newRow("25 Chinese characters") << QStringLiteral("压缩空气系统北区主管道阀门站第十二号压缩机房东侧出口") << false;
        // Ten characters repeated 40 times: too long to fit even when wrapped, so an ellipsis is
        // expected in this row and in no other.
        QTest::newRow("400 characters") << QStringLiteral("Ring main ").repeated(40) << true;
    }
    void pieLegendsWrapAndStayInTheBox()
    {
        QFETCH(QString, label);
        QFETCH(bool, shortened);
        std::vector<PieChart::Slice> slices;
        const std::vector<double> values{30, 25, 20, 15, 10};
        for (size_t i = 0; i < values.size(); ++i)
            slices.push_back({values[i], QColor::fromHsv(int(i) * 60, 200, 200),
                              label + QStringLiteral("\n%1%").arg(int(values[i]))});
        // Both placements must meet the same limits, so each label is tried with both.
        for (const auto placement : {PieChart::LegendPlacement::Beside, PieChart::LegendPlacement::Centred}) {
            auto pie = make<PieChart>(cm(10), slices);
            pie->setTitle(QStringLiteral("Leak losses"), TextStyle{}.withBold());
            pie->setLegendPlacement(placement, placement == PieChart::LegendPlacement::Centred ? 30 : 6);
            Document doc = newDocument();
            doc.addSection().add(pie);
            const QString file = path(QStringLiteral("legends.pdf"));
            render(doc, file);

            // The chart is the only block in the document, so its box starts at the top left
            // margin and is as wide as the text area.
            const QRectF box(kMargin, kMargin, kTextWidth, cm(10));
            // The box is 283.46 pt high. Less 25 pt for the title and divided by four, that asks
            // for a radius of at least 64.6 pt, however long the labels are.
            QVERIFY2(pie->radius() >= (cm(10) - 25) / 4, // a quarter of the box less its title
                     qPrintable(QString::number(pie->radius())));
            for (const QRectF &legend : pie->legendRects(box))
                QVERIFY2(box.contains(legend), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(legend.x()).arg(legend.y())
                                                              .arg(legend.width()).arg(legend.height())));
            // Checks the words as drawn and not only the computed legend boxes, with 1 pt of slack
            // for the way poppler measures glyphs.
            for (const poppler::Word &word : poppler::words(file))
                QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(word.box), qPrintable(word.text));
            const QStringList texts = pie->legendTexts();
            for (size_t i = 0; i < values.size(); ++i) {
                // The share is always there; the label whole unless it could not fit.
                QVERIFY(texts[int(i)].endsWith(QStringLiteral("\n%1%").arg(int(values[i]))));
                // U+2026 is the ellipsis. It must be missing from labels that fit, so shortening
                // one without need fails as well.
                QCOMPARE(texts[int(i)].contains(QChar(0x2026)), shortened);
            }
        }
    }

    // A block kept together that would not fit on an empty page draws its
    // shrinkable pictures shorter where that makes it fit.
    void keptBlockShrinksItsPicturesToFitAPage_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("shrunk");
        // At a width of 173 pt this photo is 307.6 pt high and fits on a page. The next one would
        // be 865 pt high, more than the 728.61 pt an empty page offers.
        QTest::newRow("fits") << QSize(900, 1600) << false;
        QTest::newRow("too tall") << QSize(400, 2000) << true;
    }
    void keptBlockShrinksItsPicturesToFitAPage()
    {
        QFETCH(QSize, photo);
        QFETCH(bool, shrunk);
        // The fetched size hides the member function of the same name, hence this->.
        auto picture = make<Picture>(ImageSource::fromFile(this->photo(QStringLiteral("p.jpg"), photo)));
        auto block = make<KeepTogether>(make<Column>(std::vector<BlockPtr>{
            make<Text>(QStringLiteral("head")), make<Row>(std::vector<Row::Cell>{Row::fixed(173, picture)}),
            make<Text>(QStringLiteral("tail"))}));
        // Names the very Picture that sits in the row, two containers down. Only pictures listed
        // here may be drawn smaller.
        block->setShrinkable({picture});
        Document doc = newDocument();
        Section &s = doc.addSection();
        // Something stands before the block, so the block does not simply start out on an empty
        // page.
        s.add(make<Text>(QStringLiteral("before")));
        s.add(block);
        const QString file = path(QStringLiteral("shrink.pdf"));
        render(doc, file);
        const auto words = poppler::words(file);
        QCOMPARE(find(words, QStringLiteral("head"))->page, find(words, QStringLiteral("tail"))->page);
        // Proportions are kept, so a picture made shorter also becomes narrower than its 173 pt
        // cell. An unchanged width therefore means that it was not shrunk.
        QCOMPARE(qFuzzyCompare(picture->drawnSize().width(), 173.0), !shrunk);
        QVERIFY(find(words, QStringLiteral("tail"))->box.bottom() <= kPageHeight - kMargin);
    }

    void pieLegendsBesideTheSlicesLeaveThemClear()
    {
        // Long labels all around the pie.
        std::vector<PieChart::Slice> slices;
        // The values add up to 254 and not to 100, so the slices follow proportions while the
        // labels print the raw numbers.
        const std::vector<double> values{75, 24, 30, 40, 22, 35, 28};
        for (size_t i = 0; i < values.size(); ++i)
            slices.push_back({values[i], QColor::fromHsv(int(i) * 50, 200, 200),
                              QStringLiteral("Compressor room %1\n%2%").arg(i).arg(int(values[i]))});
        auto pie = make<PieChart>(cm(10), slices);
        Document doc = newDocument();
        doc.addSection().add(pie);
        const QString file = path(QStringLiteral("legends.pdf"));
        render(doc, file);

        // The chart has no title and stands alone on the page, so the pie's centre is the middle
        // of its box, at about 297.5 and 198.4 pt.
        const QPointF centre(kMargin + kTextWidth / 2, kMargin + cm(10) / 2);
        int checked = 0;
        for (const poppler::Word &word : poppler::words(file)) {
            // Clamping the centre to the word's box gives the point of the box closest to it. If
            // the centre lies inside the box, the distance is 0 and the check fails.
            const QPointF nearest(std::clamp(centre.x(), word.box.left(), word.box.right()),
                                  std::clamp(centre.y(), word.box.top(), word.box.bottom()));
            const double distance = std::hypot(nearest.x() - centre.x(), nearest.y() - centre.y());
            QVERIFY2(distance >= pie->radius() - 0.5, qPrintable(word.text));
            ++checked;
        }
        // Each label has four words, such as "Compressor", "room", "0" and "75%", so 28 are
        // expected. A legend that was dropped or shortened would change the count.
        QCOMPARE(checked, int(values.size()) * 4);
    }

    void chineseTextAndDigitsCopyOutExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("digits") << QStringLiteral("0123456789 10 101 0.01") << false;
        QTest::newRow("digits bold") << QStringLiteral("0123456789 10 101") << true;
        // Ideographs whose glyphs the font shares with Kangxi radicals.
        QTest::newRow("radical look-alikes") << QStringLiteral("一人口日月山水火") << false;
        // Plain running text, set in both weights, since the regular and the bold font are
        // separate files with their own character mappings.
        QTest::newRow("sentence") << QStringLiteral("上海市浦东新区压缩空气泄漏报告") << false;
        QTest::newRow("sentence bold") << QStringLiteral("项目名称：泄漏点一号") << true;
    }
    void chineseTextAndDigitsCopyOutExactly()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        Document doc = newDocument();
        doc.addSection().add(make<Text>(text, TextStyle{}.withBold(bold)));
        const QString file = path(QStringLiteral("cjk.pdf"));
        render(doc, file);
        // Only the white space around the text is trimmed, such as the page end that poppler adds.
        // The rest is compared by code point, so a radical like U+2F00 in place of U+4E00 fails
        // although both look the same.
        QCOMPARE(poppler::text(file).trimmed(), text);

        const auto fonts = poppler::fonts(file);
        // More than one font would mean that some characters were taken from a fallback font.
        QCOMPARE(fonts.size(), size_t(1));
        QVERIFY(fonts[0].embedded);
        // Compared by its ending, because an embedded subset carries a tag in front of the font's
        // name.
        QVERIFY2(fonts[0].name.endsWith(bold ? QLatin1String("NotoSansSC-Bold") : QLatin1String("NotoSansSC-Regular")),
                 qPrintable(fonts[0].name));
    }
};

// Also creates the application object, which Qt's font handling needs before initTestCase() loads
// the fonts.
QTEST_MAIN(TestPdfLayout)
#include "test_pdf_layout.moc"
