/*
 * Rewrites a finished PDF with its JPEG pictures encoded again at another quality. The objects are
 * listed by file offset, a first pass finds the pictures and the objects holding their lengths,
 * and a second copies the file with the smaller JPEGs and their new lengths put in. A replaced
 * stream shifts what follows it, so the cross-reference table gets new offsets. Where the layout
 * is not the expected one, the input is returned as it was.
 */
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
    // The object's index in the cross-reference table.
    int number = 0;
    qsizetype offset = 0;
};

// The objects of the one cross-reference section ("xref\n0 N \n" and N entries
// of 20 bytes), in file order, and where that section starts.
std::optional<std::pair<std::vector<Entry>, qsizetype>> readXref(const QByteArray &pdf)
{
    // The last occurrence counts, since a PDF is read from its end and earlier bytes may hold the
    // same word.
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
    // The table has to end before the startxref marker: 100 entries take 2000 bytes after the
    // header line. This also keeps the reads below inside the file.
    if (!ok || count <= 0 || headerEnd + 1 + qsizetype(count) * 20 > marker)
        return std::nullopt;
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray line = pdf.mid(headerEnd + 1 + qsizetype(i) * 20, 20);
        if (line.size() != 20 || line.at(19) != '\n')
            return std::nullopt;
        // A free entry has no object in the file.
        if (line.at(17) == 'f')
            continue;
        const qsizetype offset = line.left(10).toLongLong(&ok);
        if (!ok || line.at(17) != 'n' || offset <= 0 || offset >= xref)
            return std::nullopt;
        entries.push_back({i, offset});
    }
    // The table does not say where an object ends; in file order, the start of the next one tells.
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
    // An equal size brings no gain, so the old bytes stay.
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
    // An object runs up to the next one, the last up to the table: offsets 15 and 200 with the
    // table at 900 give 15 to 200 and 200 to 900.
    const auto spanOf = [&, xrefStart = xrefStart](size_t i) {
        const qsizetype end = i + 1 < entries.size() ? entries[i + 1].offset : xrefStart;
        return std::make_pair(entries[i].offset, end);
    };

    // First pass: where the pictures' bytes lie and which objects hold their lengths.
    struct Picture
    {
        size_t entry = 0;
        qsizetype dataAt = 0;  // in the file
        qsizetype dataEnd = 0;
        int lengthObject = 0;
        std::optional<QByteArray> smaller;
    };
    static const QRegularExpression lengthRef(QStringLiteral("/Length (\\d+) 0 R\\n"));
    std::vector<Picture> pictures;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [begin, end] = spanOf(i);
        const QByteArrayView object(pdf.constData() + begin, end - begin);
        // The object at an offset must carry the number the table gives it, with generation 0;
        // otherwise the spans mean nothing and the file is left alone.
        if (!object.startsWith(QByteArray::number(entries[i].number) + " 0 obj\n"))
            return pdf;
        // The marker is 10 bytes long, hence the + 10 below where the picture's data starts.
        const qsizetype streamAt = object.indexOf(QByteArrayView(">>\nstream\n"));
        if (streamAt < 0)
            continue;
        const QByteArray dictionary = object.first(streamAt).toByteArray();
        if (!dictionary.contains("/Subtype /Image") || !dictionary.contains("/Filter /DCTDecode"))
            continue;
        const auto length = lengthRef.match(QString::fromLatin1(dictionary));
        // Searched from the end, because the compressed bytes could contain the same text.
        const qsizetype dataEnd = object.lastIndexOf(QByteArrayView("\nendstream\nendobj\n"));
        // A picture whose length is written directly in its dictionary also ends the attempt,
        // since the second pass changes lengths only in objects of their own.
        if (!length.hasMatch() || dataEnd < streamAt + 10)
            return pdf;
        pictures.push_back({i, begin + streamAt + 10, begin + dataEnd, length.captured(1).toInt(), std::nullopt});
    }

    // On this thread: with the work spread over a thread pool, the Windows
    // program under wine did not always end after its window was closed.
    for (Picture &picture : pictures)
        picture.smaller = reencode(pdf.mid(picture.dataAt, picture.dataEnd - picture.dataAt), quality);

    // Points into pictures, which must not change from here on.
    std::map<size_t, const Picture *> byEntry;
    std::map<int, qsizetype> newLengths;
    for (const Picture &picture : pictures) {
        if (picture.smaller) {
            byEntry[picture.entry] = &picture;
            newLengths[picture.lengthObject] = picture.smaller->size();
        }
    }
    if (byEntry.empty())
        return pdf;

    // Second pass: the file again, each object as it was but for the pictures
    // and their lengths; a new cross-reference table; the old trailer.
    static const QRegularExpression number(QStringLiteral("^\\d+\\nendobj\\n$"));
    QByteArray out;
    out.reserve(pdf.size());
    // Whatever precedes the first object, such as the PDF header, is copied as it is.
    out.append(pdf.constData(), entries.front().offset);
    QHash<int, qsizetype> offsets;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [begin, end] = spanOf(i);
        // The size of the output so far is the object's new offset.
        offsets.insert(entries[i].number, out.size());
        if (const auto picture = byEntry.find(i); picture != byEntry.end()) {
            const Picture &p = *picture->second;
            // The dictionary needs no change, as its /Length refers to another object, which gets
            // the new number in the branch below.
            out.append(pdf.constData() + begin, p.dataAt - begin);
            out.append(*p.smaller);
            out.append(pdf.constData() + p.dataEnd, end - p.dataEnd);
        } else if (const auto length = newLengths.find(entries[i].number); length != newLengths.end()) {
            const QByteArray head = QByteArray::number(entries[i].number) + " 0 obj\n";
            // The object must hold a bare number and nothing else before it is replaced.
            if (!number.match(QString::fromLatin1(pdf.mid(begin + head.size(), end - begin - head.size()))).hasMatch())
                return pdf;
            out.append(head + QByteArray::number(length->second) + "\nendobj\n");
        } else {
            out.append(pdf.constData() + begin, end - begin);
        }
    }
    const qsizetype newXref = out.size();
    const qsizetype headerEnd = pdf.indexOf('\n', xrefStart + 5);
    const int count = pdf.mid(xrefStart + 5, headerEnd - xrefStart - 5).simplified().split(' ').value(1).toInt();
    // No object is added or removed, so the table's header with its count still holds.
    out.append(pdf.constData() + xrefStart, headerEnd + 1 - xrefStart);
    for (int n = 0; n < count; ++n) {
        const QByteArray line = pdf.mid(headerEnd + 1 + qsizetype(n) * 20, 20);
        if (line.at(17) == 'f')
            out.append(line);
        else
            out.append(QByteArray::number(offsets.value(n)).rightJustified(10, '0') + line.mid(10));
    }
    const qsizetype trailer = headerEnd + 1 + qsizetype(count) * 20;
    const qsizetype marker = pdf.lastIndexOf("startxref");
    // The trailer refers to objects by number, and the numbers have not changed.
    out.append(pdf.constData() + trailer, marker - trailer);
    out.append("startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n");
    return out;
}

} // namespace pdf
