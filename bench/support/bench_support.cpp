/*
 * Times pieces of work, reads the memory peak from Linux's /proc, prints result rows and generates
 * the data the benchmarks run on. A measurement goes from medianSeconds() through timeOnce() to
 * median(), and the caller hands the figure with a reference to printRow(). The generators build
 * on project() and leak(), which derive every field from an index, so repeated runs work on the
 * same records. writeSurvey() puts those records into a JSON file with media beside it, while
 * writeDatabase() inserts them into SQLite. The memory peak belongs to the whole process, so
 * resetPeak() has to come before the work that peakMb() is to judge.
 */
#include "bench_support.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/table_ops.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// Picks the VmHWM line, which the kernel gives in kB: "VmHWM: 204800 kB" is cut after the colon,
// trimmed and split at the space, and 204800 / 1024 gives 200 MB. Returns -1 where the file can't
// be opened or has no such line.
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

// Writing 5 sets the kernel's high-water mark back to the memory resident now, not to zero, so a
// caller who wants the growth subtracts a reading taken right after. If the file can't be opened,
// the old peak simply stays.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double timeOnce(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Takes a copy, so sorting leaves the caller's order of runs alone. For 9, 1, 4, 2 the sorted
// middle pair is 2 and 4, giving 3; for three values it is the one at index 1. No values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double medianSeconds(int runs, const std::function<void()> &work, const std::function<void()> &before,
                     const QString &label)
{
    std::vector<double> times;
    // At least one run is made even for 0 or a negative number, so the median always has a value
    // to work on.
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (before)
            before();
        times.push_back(timeOnce(work));
    }
    if (!label.isEmpty()) {
        std::printf("%s: runs", qPrintable(label));
        for (const double t : times)
            std::printf(" %.3f", t);
        std::printf(" s\n");
        std::fflush(stdout);
    }
    return median(times);
}

void printRow(const QString &operation, double seconds, double referenceSeconds, const QString &target,
              const QString &extra)
{
    // A reference of zero or less gives a ratio of 0 instead of a division by zero.
    const double ratio = referenceSeconds > 0 ? seconds / referenceSeconds : 0;
    // The extra text brings its own closing bar, so a row without it ends after the target column.
    std::printf("| %s | %.3f s | %.3f s | %.2f x | %s |%s\n", qPrintable(operation), seconds, referenceSeconds, ratio,
                qPrintable(target), extra.isEmpty() ? "" : qPrintable(" " + extra + " |"));
    std::fflush(stdout);
}

int shell(const QString &command)
{
    // The command writes to the same stdout; text still in this process's buffer would otherwise
    // appear after the command's output.
    std::fflush(stdout);
    return std::system(command.toLocal8Bit().constData());
}

// Paths are made absolute here, so a later change of the working directory doesn't move them. For
// --runs a text that is no number converts to 0 and is raised to 1. An unknown option lands among
// the positional arguments.
Options Options::parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Moves i on to the value, so the loop doesn't read it again as an argument of its own. An
        // option at the very end has no value and stops the program with code 2.
        const auto value = [&]() -> QString {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", argv[i]);
                std::exit(2);
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == QLatin1String("--survey"))
            o.survey = QDir(value()).absolutePath();
        else if (arg == QLatin1String("--db"))
            o.db = QFileInfo(value()).absoluteFilePath();
        else if (arg == QLatin1String("--keep"))
            o.keep = QDir(value()).absolutePath();
        else if (arg == QLatin1String("--runs"))
            o.runs = std::max(1, value().toInt());
        else
            o.positional << arg;
    }
    return o;
}

// ok stays false both for an index past the end and for text that is no number, and each gives the
// fallback. A given 0 is a number and is returned as such.
int Options::number(int index, int fallback) const
{
    bool ok = false;
    const int n = index < positional.size() ? positional[index].toInt(&ok) : 0;
    return ok ? n : fallback;
}

QString makePhoto(const QString &path, QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 160, 220));
    g.setColorAt(1, QColor::fromHsv((seed * 40 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    // Seeded from the argument, so different seeds give different pictures and the generator
    // starts alike on each run.
    QRandomGenerator rng(quint32(seed + 1));
    p.setRenderHint(QPainter::Antialiasing);
    // Ellipse sizes are meant for a width of 4000 pixels: at 1000 the scale is 0.25, and a radius
    // of 400 becomes 100.
    const qreal scale = size.width() / 4000.0;
    for (int i = 0; i < 300; ++i) {
        p.setPen(QPen(QColor::fromRgb(rng.generate()), 1 + rng.bounded(6)));
        // The mask drops the random alpha and sets 0x60, about 38 % opaque, so overlapping
        // ellipses mix into further colours.
        p.setBrush(QColor::fromRgba((rng.generate() & 0x00FFFFFF) | 0x60000000));
        p.drawEllipse(QPointF(rng.bounded(size.width()), rng.bounded(size.height())),
                      (20 + rng.bounded(400)) * scale, (20 + rng.bounded(300)) * scale);
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, "JPG", 90);
    return path;
}

QString makeMemo(const QString &path, double seconds)
{
    const int rate = 16000;
    // Four seconds give 64,000 samples, two bytes each, so 128,000 bytes of data. The buffer may
    // start uninitialized because the loop writes every sample.
    const quint32 samples = quint32(seconds * rate);
    QByteArray data(int(samples * 2), Qt::Uninitialized);
    for (quint32 i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(6000 * std::sin(i * 2 * M_PI * 440 / rate)), data.data() + 2 * i);
    QByteArray header;
    const auto u32 = [&header](quint32 v) { header.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&header](quint16 v) { header.append(reinterpret_cast<const char *>(&v), 2); };
    header.append("RIFF");
    // The size leaves out the first 8 bytes of the 44-byte header: 44 - 8 = 36, plus the samples,
    // so 128,036 for four seconds.
    u32(36 + quint32(data.size()));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    header.append("data");
    u32(quint32(data.size()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(header);
        file.write(data);
    }
    return path;
}

Project project(const QString &id, int index, bool metric)
{
    Project p;
    p.id = id;
    p.create_at = QString::number(1651622400 + index * 86400);
    p.update_at = p.create_at;
    p.name = QStringLiteral("Plant %1").arg(index + 1);
    p.note = QStringLiteral("Survey of the compressed-air lines, hall %1").arg(index % 7 + 1);
    p.distance_unit = metric ? QStringLiteral("cm") : QStringLiteral("ft");
    p.currency_unit = metric ? QStringLiteral("EUR") : QStringLiteral("USD");
    p.flow_unit = metric ? QStringLiteral("l/min") : QStringLiteral("cfm");
    p.pressure_unit = metric ? QStringLiteral("bar") : QStringLiteral("psi");
    p.volume_unit = metric ? QStringLiteral("1000m3") : QStringLiteral("1000cf");
    p.cost_per_unit = metric ? 0.12 : 0.35;
    p.operating_hour_per_year = 8000;
    return p;
}

Leak leak(const QString &id, const QString &projectId, int index, bool withMedia)
{
    static const char *const locations[] = {"Hall A", "Hall B", "Compressor room", "Paint shop", "Assembly line 3",
                                            "Warehouse", "Workshop"};
    static const char *const groups[] = {"Coupling", "Hose", "Valve", "Filter", "Cylinder", "Fitting"};
    Leak l;
    l.id = id;
    l.project_id = projectId;
    l.create_at = QString::number(1651622500 + index * 60);
    l.update_at = l.create_at;
    // Padded to four digits: index 0 gives T-0001, and from index 9999 on the tag just gets
    // longer.
    l.tag = QStringLiteral("T-%1").arg(index + 1, 4, 10, QLatin1Char('0'));
    l.location = QString::fromLatin1(locations[index % 7]);
    l.grp = QString::fromLatin1(groups[index % 6]);
    l.note = index % 3 ? QString() : QStringLiteral("Replace the seal at the next stop");
    l.distance = 50 + (index * 37) % 400;
    l.pressure = 5.5 + (index % 5) * 0.5;
    l.sound_level = 20 + (index * 7) % 40;
    l.leakage_grade = index % 5;
    // Evaluated from left to right, so the remainder is taken before halving: index 10 gives 130 %
    // 90 = 40, then 0.5 + 20 = 20.5. The range is 0.5 to 45.
    l.calculate_loss = 0.5 + (index * 13) % 90 * 0.5;
    // Uses the 8000 hours and the price of 0.12 that project() sets for metric units, so change
    // them together. A loss of 20.5 costs 20.5 * 60 * 8000 / 1000 * 0.12 = 1180.8.
    l.calculate_costs = l.calculate_loss * 60 * 8000 / 1000 * 0.12;
    if (withMedia) {
        l.image1_url = QStringLiteral("images/%1_a.jpg").arg(id);
        l.image2_url = QStringLiteral("images/%1_b.jpg").arg(id);
        l.voice1_url = QStringLiteral("voices/%1.wav").arg(id);
    }
    return l;
}

void writeSurvey(const QString &folder, const QString &projectId, const SurveySize &size)
{
    QDir().mkpath(folder + QStringLiteral("/images"));
    QDir().mkpath(folder + QStringLiteral("/voices"));
    const QString scratch = folder + QStringLiteral("/.photos");
    QStringList photos;
    for (int i = 0; i < std::max(1, size.distinctPhotos); ++i)
        photos << makePhoto(QStringLiteral("%1/%2.jpg").arg(scratch).arg(i), size.photoSize, i);
    const QString memo = makeMemo(scratch + QStringLiteral("/memo.wav"), size.memoSeconds);

    nlohmann::ordered_json leaks = nlohmann::ordered_json::array();
    for (int i = 0; i < size.leaks; ++i) {
        const Leak l = leak(QString::number(1000 + i), projectId, i);
        // Each leak takes the next two photos in turn: with six, leak 0 gets 0 and 1, and leak 3
        // starts over with them. QFile::copy leaves an existing target as it is, so a folder used
        // before keeps its old media.
        QFile::copy(photos[(2 * i) % photos.size()], folder + '/' + l.image1_url);
        QFile::copy(photos[(2 * i + 1) % photos.size()], folder + '/' + l.image2_url);
        QFile::copy(memo, folder + '/' + l.voice1_url);
        leaks.push_back(l.toJson());
    }
    nlohmann::ordered_json doc;
    doc["version"] = 3;
    doc["project"] = project(projectId, 0).toJson();
    doc["leaks"] = std::move(leaks);
    QFile file(folder + QStringLiteral("/project_leaks.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::fromStdString(doc.dump(2)));
    // Only after all copies are made; the scratch photos and the memo are not part of the survey.
    QDir(scratch).removeRecursively();
}

void writeDatabase(const QString &path, int projects, int leaks)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Database db(path);
    db.transaction([&] {
        for (const std::string &sql : DBManager::schema())
            db.exec(sql);
        std::optional<Statement> insertProject;
        for (int p = 0; p < projects; ++p) {
            // The record goes through its JSON form to get its columns. The first one shapes the
            // prepared INSERT and the later ones reuse it, which needs each record to give the
            // same columns.
            const ColumnMap columns = project(QStringLiteral("P%1").arg(p), p).toJson();
            if (!insertProject)
                insertProject.emplace(db, tableops::insertSql("project", columns));
            tableops::bindColumns(*insertProject, columns);
            insertProject->run();
            insertProject->reset();
        }
        std::optional<Statement> insertLeak;
        for (int i = 0; i < leaks; ++i) {
            // Leaks are dealt out in turn: with 2,000 projects L2001 goes to P1, and 100,000 leaks
            // make 50 for each. The check avoids a modulo by zero.
            const int p = projects > 0 ? i % projects : 0;
            const ColumnMap columns = leak(QStringLiteral("L%1").arg(i), QStringLiteral("P%1").arg(p), i).toJson();
            if (!insertLeak)
                insertLeak.emplace(db, tableops::insertSql("leak", columns));
            tableops::bindColumns(*insertLeak, columns);
            insertLeak->run();
            insertLeak->reset();
        }
    });
}

// Takes every file of the two folders, whichever leak names it. A missing source folder lists no
// files, and a file already present in the storage folder is kept.
void copyMedia(const QString &surveyFolder, const QString &storageFolder)
{
    for (const QString &sub : {QStringLiteral("images"), QStringLiteral("voices")}) {
        const QDir from(surveyFolder + '/' + sub);
        QDir().mkpath(storageFolder + '/' + sub);
        for (const QString &name : from.entryList(QDir::Files))
            QFile::copy(from.filePath(name), storageFolder + '/' + sub + '/' + name);
    }
}

} // namespace bench
