// Writes a PDF with many large photos the way the leak report draws them (two per
// block, 12/32 of the text width each) and prints time, peak memory and file size,
// next to the time of only decoding the same photos at print size on all cores.
//
// Usage: bench_pdf_pictures [photos=400] [width=4000] [height=3000] [folder of *.jpg to use instead]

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

// Peak resident memory since the last reset, in MB (Linux).
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString makePhoto(const QString &folder, int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv((index * 40) % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((index * 40 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    // Shapes and fine lines, for about the detail (and file size) of a phone photo.
    QRandomGenerator rng(quint32(index + 1));
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        p.setPen(QPen(QColor::fromRgb(rng.generate()), 1 + rng.bounded(6)));
        p.setBrush(QColor::fromRgba((rng.generate() & 0x00FFFFFF) | 0x60000000));
        p.drawEllipse(QPointF(rng.bounded(size.width()), rng.bounded(size.height())), 20 + rng.bounded(400),
                      20 + rng.bounded(300));
    }
    p.end();
    const QString path = QStringLiteral("%1/photo%2.jpg").arg(folder).arg(index);
    image.save(path, "JPG", 90);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 400;
    const QSize size(argc > 2 ? atoi(argv[2]) : 4000, argc > 3 ? atoi(argv[3]) : 3000);

    QTemporaryDir dir;
    QStringList photos;
    if (argc > 4) {
        const QDir folder(QString::fromLocal8Bit(argv[4]));
        for (const QString &name : folder.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files))
            photos << folder.filePath(name);
    }
    for (int i = 0; photos.size() < 8; ++i)
        photos << makePhoto(dir.path(), i, size);
    const QSize first = QImageReader(photos[0]).size();
    std::printf("photos: %d drawn from %d files; the first is %dx%d, %.1f MB\n", count, int(photos.size()),
                first.width(), first.height(), QFileInfo(photos[0]).size() / 1048576.0);

    pdf::Document doc;
    pdf::Section &section = doc.addSection();
    section.footer = [](int page, int pages) {
        return std::make_shared<pdf::Text>(QStringLiteral("Page %1 of %2").arg(page).arg(pages), pdf::TextStyle{},
                                           Qt::AlignRight);
    };
    std::vector<std::shared_ptr<pdf::Picture>> pictures;
    for (int i = 0; i < count; i += 2) {
        auto first = std::make_shared<pdf::Picture>(pdf::ImageSource::fromFile(photos[i % photos.size()]));
        auto second = std::make_shared<pdf::Picture>(pdf::ImageSource::fromFile(photos[(i + 1) % photos.size()]));
        pictures.push_back(first);
        pictures.push_back(second);
        section.add(std::make_shared<pdf::KeepTogether>(std::make_shared<pdf::Column>(std::vector<pdf::BlockPtr>{
            std::make_shared<pdf::Text>(QStringLiteral("Leak %1").arg(i / 2 + 1), pdf::TextStyle{}.withBold()),
            std::make_shared<pdf::Row>(std::vector<pdf::Row::Cell>{
                pdf::Row::flex(3), pdf::Row::flex(12, first, Qt::AlignVCenter), pdf::Row::flex(2),
                pdf::Row::flex(12, second, Qt::AlignVCenter), pdf::Row::flex(3)}),
            std::make_shared<pdf::Spacer>(14)})));
    }

    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const QString out = dir.filePath(QStringLiteral("bench.pdf"));
    QSaveFile file(out);
    file.open(QIODevice::WriteOnly);
    const pdf::Pagination pages = doc.write(&file);
    file.commit();
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("report: %d pages, %.2f s, peak memory %.0f MB, file %.1f MB\n", pages.pageCount, seconds, peakMb(),
                QFileInfo(out).size() / 1048576.0);

    timer.restart();
    QtConcurrent::blockingMap(pictures, [](const std::shared_ptr<pdf::Picture> &picture) {
        picture->source().decode(picture->decodeSize(), nullptr);
    });
    std::printf("decoding only, at print size on %d threads: %.2f s\n", QThread::idealThreadCount(),
                timer.elapsed() / 1000.0);
    return 0;
}
