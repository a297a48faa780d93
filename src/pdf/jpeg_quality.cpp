#include "pdf/jpeg_quality.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>

namespace pdf {
namespace {

struct Entry
{
    int number = 0;
    qsizetype offset = 0;
};

// The objects of the one cross-reference section ("xref\n0 N \n" and N entries
// of 20 bytes), in file order, and where that section starts.
std::optional<std::pair<std::vector<Entry>, qsizetype>> readXref(const QByteArray &pdf)
{
    const qsizetype marker = pdf.lastIndexOf("startxref");
    if (marker < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xref = pdf.mid(marker + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= marker || !pdf.mid(xref).startsWith("xref\n"))
        return std::nullopt;
    const qsizetype headerEnd = pdf.indexOf('\n', xref + 5);
    const QList<QByteArray> header = pdf.mid(xref + 5, headerEnd - xref - 5).simplified().split(' ');
    if (header.size() != 2 || header[0] != "0")
        return std::nullopt;
    const int count = header[1].toInt(&ok);
    if (!ok || count <= 0 || headerEnd + 1 + qsizetype(count) * 20 > marker)
        return std::nullopt;
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray line = pdf.mid(headerEnd + 1 + qsizetype(i) * 20, 20);
        if (line.size() != 20 || line.at(19) != '\n')
            return std::nullopt;
        if (line.at(17) == 'f')
            continue;
        const qsizetype offset = line.left(10).toLongLong(&ok);
        if (!ok || line.at(17) != 'n' || offset <= 0 || offset >= xref)
            return std::nullopt;
        entries.push_back({i, offset});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.offset < b.offset; });
    return std::make_pair(std::move(entries), xref);
}

// The re-encoded picture, or nothing when the new bytes would not be smaller.
std::optional<QByteArray> reencode(const QByteArray &jpeg, int quality)
{
    QImage image;
    if (!image.loadFromData(jpeg, "JPEG"))
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image) || out.size() >= jpeg.size())
        return std::nullopt;
    return out;
}

} // namespace

QByteArray reencodeJpegs(const QByteArray &pdf, int quality)
{
    const auto xref = readXref(pdf);
    if (!xref)
        return pdf;
    const auto &[entries, xrefStart] = *xref;
    if (entries.empty())
        return pdf;

    // Each object's bytes; pictures replaced, and the lengths they refer to noted.
    static const QRegularExpression lengthRef(QStringLiteral("/Length (\\d+) 0 R\\n"));
    std::vector<QByteArray> objects;
    objects.reserve(entries.size());
    std::map<int, qsizetype> newLengths;
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype begin = entries[i].offset;
        const qsizetype end = i + 1 < entries.size() ? entries[i + 1].offset : xrefStart;
        QByteArray object = pdf.mid(begin, end - begin);
        const QByteArray head = QByteArray::number(entries[i].number) + " 0 obj\n";
        if (!object.startsWith(head))
            return pdf;
        const qsizetype streamAt = object.indexOf(">>\nstream\n");
        const QByteArray dictionary = streamAt < 0 ? QByteArray() : object.left(streamAt);
        if (dictionary.contains("/Subtype /Image") && dictionary.contains("/Filter /DCTDecode")) {
            const auto length = lengthRef.match(QString::fromLatin1(dictionary));
            const qsizetype dataAt = streamAt + 10;
            const qsizetype dataEnd = object.lastIndexOf("\nendstream\nendobj\n");
            if (!length.hasMatch() || dataEnd < dataAt)
                return pdf;
            if (const auto smaller = reencode(object.mid(dataAt, dataEnd - dataAt), quality)) {
                object = object.left(dataAt) + *smaller + object.mid(dataEnd);
                newLengths[length.captured(1).toInt()] = smaller->size();
            }
        }
        objects.push_back(std::move(object));
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto it = newLengths.find(entries[i].number);
        if (it == newLengths.end())
            continue;
        const QByteArray head = QByteArray::number(entries[i].number) + " 0 obj\n";
        static const QRegularExpression number(QStringLiteral("^\\d+\\nendobj\\n$"));
        if (!number.match(QString::fromLatin1(objects[i].mid(head.size()))).hasMatch())
            return pdf;
        objects[i] = head + QByteArray::number(it->second) + "\nendobj\n";
    }

    // The file again: what precedes the first object, the objects, a new
    // cross-reference table and the old trailer with the new start.
    QByteArray out = pdf.left(entries.front().offset);
    QHash<int, qsizetype> offsets;
    for (size_t i = 0; i < entries.size(); ++i) {
        offsets.insert(entries[i].number, out.size());
        out += objects[i];
    }
    const qsizetype newXref = out.size();
    const qsizetype headerEnd = pdf.indexOf('\n', xrefStart + 5);
    const int count = pdf.mid(xrefStart + 5, headerEnd - xrefStart - 5).simplified().split(' ').value(1).toInt();
    out += pdf.mid(xrefStart, headerEnd + 1 - xrefStart);
    for (int n = 0; n < count; ++n) {
        const QByteArray line = pdf.mid(headerEnd + 1 + qsizetype(n) * 20, 20);
        if (line.at(17) == 'f')
            out += line;
        else
            out += QByteArray::number(offsets.value(n)).rightJustified(10, '0') + line.mid(10);
    }
    const qsizetype trailer = headerEnd + 1 + qsizetype(count) * 20;
    const qsizetype marker = pdf.lastIndexOf("startxref");
    out += pdf.mid(trailer, marker - trailer);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}

} // namespace pdf
