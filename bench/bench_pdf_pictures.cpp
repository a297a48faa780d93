// Writes a PDF with many large photos the way the leak report draws them (two per
// block, 12/32 of the text width each) and prints time, peak memory and file size,
// next to the time of only decoding the same photos at print size on all cores.
//
// Usage: bench_pdf_pictures [photos=400] [width=4000] [height=3000] [folder of *.jpg to use instead]

#include "bench_support.h"

#include "pdf/containers.h"
#include "pdf/document.h"
#include "pdf/picture.h"
#include "pdf/text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>

namespace {

using bench::peakMb;
using bench::resetPeak;

// The index names the file and is also handed to the shared generator, so each call with a new
// index writes a separate file.
QString makePhoto(const QString &folder, int index, QSize size)
{
    return bench::makePhoto(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(index), size, index);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Arguments are read by position, so giving a folder means giving count, width and height
    // first. Width and height affect generated photos only.
    const int count = argc > 1 ? atoi(argv[1]) : 400;
    const QSize size(argc > 2 ? atoi(argv[2]) : 4000, argc > 3 ? atoi(argv[3]) : 3000);

    QTemporaryDir dir;
    QStringList photos;
    if (argc > 4) {
        const QDir folder(QString::fromLocal8Bit(argv[4]));
        for (const QString &name : folder.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files))
            photos << folder.filePath(name);
    }
    // Tops the list up to 8 files. The condition looks at the list, not at i: a folder with 3
    // photos gets 5 generated ones, a folder with 20 gets none.
    for (int i = 0; photos.size() < 8; ++i)
        photos << makePhoto(dir.path(), i, size);
    // Asks the reader for the dimensions without reading the whole image.
    const QSize first = QImageReader(photos[0]).size();
    std::printf("photos: %d drawn from %d files; the first is %dx%d, %.1f MB\n", count, int(photos.size()),
                first.width(), first.height(), QFileInfo(photos[0]).size() / 1048576.0);

    pdf::Document doc;
    pdf::Section &section = doc.addSection();
    section.footer = [](int page, int pages) {
        return std::make_shared<pdf::Text>(QStringLiteral("Page %1 of %2").arg(page).arg(pages), pdf::TextStyle{},
                                           Qt::AlignRight);
    };
    // Shares ownership of the pictures with the document, so that the decoding pass at the end can
    // use the same objects.
    std::vector<std::shared_ptr<pdf::Picture>> pictures;
    // Each step makes one block of two pictures and wraps around the files: with 8 files, i = 8
    // draws files 0 and 1 again. An odd count is rounded up, so 5 gives three blocks and six
    // pictures.
    for (int i = 0; i < count; i += 2) {
        auto first = std::make_shared<pdf::Picture>(pdf::ImageSource::fromFile(photos[i % photos.size()]));
        auto second = std::make_shared<pdf::Picture>(pdf::ImageSource::fromFile(photos[(i + 1) % photos.size()]));
        pictures.push_back(first);
        pictures.push_back(second);
        // Title, photo row and spacer form one unit for page breaking. The flex shares add up to 3
        // + 12 + 2 + 12 + 3 = 32, which leaves 8/32 of the width for margins and gap.
        section.add(std::make_shared<pdf::KeepTogether>(std::make_shared<pdf::Column>(std::vector<pdf::BlockPtr>{
            std::make_shared<pdf::Text>(QStringLiteral("Leak %1").arg(i / 2 + 1), pdf::TextStyle{}.withBold()),
            std::make_shared<pdf::Row>(std::vector<pdf::Row::Cell>{
                pdf::Row::flex(3), pdf::Row::flex(12, first, Qt::AlignVCenter), pdf::Row::flex(2),
                pdf::Row::flex(12, second, Qt::AlignVCenter), pdf::Row::flex(3)}),
            std::make_shared<pdf::Spacer>(14)})));
    }

    // Reset only after the photos are generated and the blocks built, so that the peak printed
    // below reflects writing the report rather than encoding the test photos.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const QString out = dir.filePath(QStringLiteral("bench.pdf"));
    QSaveFile file(out);
    file.open(QIODevice::WriteOnly);
    const pdf::Pagination pages = doc.write(&file);
    // QSaveFile writes to a temporary file and puts it in place on commit. The commit therefore
    // belongs to the measured time and has to come before the file size is read from out.
    file.commit();
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("report: %d pages, %.2f s, peak memory %.0f MB, file %.1f MB\n", pages.pageCount, seconds, peakMb(),
                QFileInfo(out).size() / 1048576.0);

    timer.restart();
    // Calls decode once per picture, not once per file, so the default run makes 400 calls even
    // with 8 files. The images are dropped, and blockingMap returns only when all calls are done,
    // so the timer covers the whole pass.
    QtConcurrent::blockingMap(pictures, [](const std::shared_ptr<pdf::Picture> &picture) {
        picture->source().decode(picture->decodeSize(), nullptr);
    });
    // idealThreadCount is also the default size of the global thread pool that blockingMap runs
    // on.
    std::printf("decoding only, at print size on %d threads: %.2f s\n", QThread::idealThreadCount(),
                timer.elapsed() / 1000.0);
    return 0;
}
