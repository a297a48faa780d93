/*
 * Swaps images inside a finished PDF by handling it as a list of byte spans instead of parsing it
 * in full. readXref() gives the object offsets in file order, and each object is taken to run up
 * to the next one. embedPictures() first collects the images, drops those that serve as masks and
 * pairs the rest with the pictures by position. It then writes the file anew, noting where each
 * object lands so that the cross-reference table can be rebuilt. A failed check returns nullopt,
 * and the input is left as it was.
 */
#include "pdf/picture_streams.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace pdf {
namespace {

// An object in use: its number and the file offset of its "N 0 obj" line.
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
    // A cross-reference stream would have an object header at this offset, so asking for "xref\n"
    // turns such files away.
    if (!ok || xref <= 0 || xref >= marker || !pdf.mid(xref).startsWith("xref\n"))
        return std::nullopt;
    const qsizetype headerEnd = pdf.indexOf('\n', xref + 5);
    const QList<QByteArray> header = pdf.mid(xref + 5, headerEnd - xref - 5).simplified().split(' ');
    // Entry i is later taken to be object i, which holds only when the section starts at object 0.
    if (header.size() != 2 || header[0] != "0")
        return std::nullopt;
    const int count = header[1].toInt(&ok);
    if (!ok || count <= 0 || headerEnd + 1 + qsizetype(count) * 20 > marker)
        return std::nullopt;
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        // An entry reads "0000000015 00000 n \n": ten digits of offset from 0, the type at 17 and
        // the newline at 19. Free entries (f) have no object to copy and are skipped.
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
    // Object numbers need not follow file order, and an object's end is found from the next
    // offset, so the sort must come before any span is taken.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.offset < b.offset; });
    return std::make_pair(std::move(entries), xref);
}

// Returns the first group as a number, or 0 with `ok` false when nothing matches or the digits do
// not fit an int.
int captured(const QRegularExpression &re, const QString &text, bool *ok)
{
    const auto match = re.match(text);
    if (!match.hasMatch()) {
        *ok = false;
        return 0;
    }
    return match.captured(1).toInt(ok);
}

} // namespace

std::optional<QByteArray> embedPictures(const QByteArray &pdf, const std::vector<EmbeddedPicture> &pictures)
{
    const auto xref = readXref(pdf);
    if (!xref)
        return std::nullopt;
    const auto &[entries, xrefStart] = *xref;
    if (entries.empty())
        return std::nullopt;
    // Objects at 15, 90 and 400 with the table at 900 give the spans 15 to 90, 90 to 400 and 400
    // to 900.
    const auto spanOf = [&, xrefStart = xrefStart](size_t i) {
        const qsizetype end = i + 1 < entries.size() ? entries[i + 1].offset : xrefStart;
        return std::make_pair(entries[i].offset, end);
    };

    // First pass: the image objects in file order, but for the masks of others.
    struct Image
    {
        size_t entry = 0;
        QString dictionary;
        qsizetype streamEnd = 0; // in the file, where "\nendstream" starts
    };
    static const QRegularExpression maskRef(QStringLiteral("/S?Mask (\\d+) 0 R\\n"));
    std::vector<Image> images;
    QSet<int> masks;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [begin, end] = spanOf(i);
        const QByteArrayView object(pdf.constData() + begin, end - begin);
        if (!object.startsWith(QByteArray::number(entries[i].number) + " 0 obj\n"))
            return std::nullopt;
        // The marker is ten bytes long: +3 below keeps its ">>\n" in the dictionary, and +10 is
        // the first byte of the stream's data.
        const qsizetype streamAt = object.indexOf(QByteArrayView(">>\nstream\n"));
        if (streamAt < 0)
            continue;
        const QString dictionary = QString::fromLatin1(object.first(streamAt + 3).toByteArray());
        if (!dictionary.contains(QLatin1String("/Subtype /Image")))
            continue;
        // A mask may be stored before or after the image that uses it, so the numbers are gathered
        // here and the masks removed once every object has been seen.
        for (auto it = maskRef.globalMatch(dictionary); it.hasNext();)
            masks.insert(it.next().captured(1).toInt());
        // Searched from the end, as the data may itself contain these words.
        const qsizetype streamEnd = object.lastIndexOf(QByteArrayView("\nendstream\nendobj\n"));
        if (streamEnd < streamAt + 10)
            return std::nullopt;
        images.push_back({i, dictionary, begin + streamEnd});
    }
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const Image &image) { return masks.contains(entries[image.entry].number); }),
                 images.end());
    if (images.size() != pictures.size())
        return std::nullopt;

    static const QRegularExpression width(QStringLiteral("\\n/Width (\\d+)\\n"));
    static const QRegularExpression height(QStringLiteral("\\n/Height (\\d+)\\n"));
    static const QRegularExpression lengthRef(QStringLiteral("\\n/Length (\\d+) 0 R\\n"));
    struct Replacement
    {
        const Image *image;
        const EmbeddedPicture *picture;
        QByteArray lengthObject;
    };
    std::map<size_t, Replacement> replaced; // by entry
    QHash<int, qsizetype> newLengths;  // length object -> length
    for (size_t p = 0; p < pictures.size(); ++p) {
        const Image &image = images[p];
        bool ok = true;
        const QSize size(captured(width, image.dictionary, &ok), captured(height, image.dictionary, &ok));
        // The pixel size backs up the pairing by position; a mismatch gives up the whole file.
        if (!ok || size != pictures[p].drawn)
            return std::nullopt;
        // Without a JPEG the image stays as Qt wrote it, though it still takes its place in the
        // pairing.
        if (pictures[p].jpeg.isEmpty())
            continue;
        const int length = captured(lengthRef, image.dictionary, &ok);
        // The dictionary written below has no mask entry, so replacing a masked image would lose
        // its mask.
        if (!ok || image.dictionary.contains(QLatin1String("Mask ")))
            return std::nullopt;
        replaced[image.entry] = {&image, &pictures[p], QByteArray::number(length)};
        // Complete before anything is written, so a length object is updated whether it comes
        // before or after its image.
        newLengths.insert(length, pictures[p].jpeg.size());
    }

    // Second pass: the file again, each object as it was but for the pictures
    // and their lengths; a new cross-reference table; the old trailer.
    static const QRegularExpression number(QStringLiteral("^\\d+\\nendobj\\n$"));
    QByteArray out;
    qsizetype total = pdf.size();
    for (const EmbeddedPicture &picture : pictures)
        total += picture.jpeg.size();
    out.reserve(total);
    out.append(pdf.constData(), entries.front().offset);
    QHash<int, qsizetype> offsets;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [begin, end] = spanOf(i);
        const int objectNumber = entries[i].number;
        offsets.insert(objectNumber, out.size());
        const QByteArray head = QByteArray::number(objectNumber) + " 0 obj\n";
        if (const auto found = replaced.find(i); found != replaced.end()) {
            const Replacement &r = found->second;
            const EmbeddedPicture &p = *r.picture;
            out.append(head);
            // The size may differ from the one matched above: PDF maps an image to the unit square
            // whatever its pixel count, so the page contents can stay as they are.
            out.append("<<\n/Type /XObject\n/Subtype /Image\n/Width " + QByteArray::number(p.size.width()) + "\n/Height "
                       + QByteArray::number(p.size.height())
                       + "\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Length " + r.lengthObject + " 0 R\n");
            if (r.image->dictionary.contains(QLatin1String("\n/Interpolate true\n")))
                out.append("/Interpolate true\n");
            out.append("/Filter /DCTDecode\n>>\nstream\n");
            out.append(p.jpeg);
            out.append(pdf.constData() + r.image->streamEnd, end - r.image->streamEnd);
        } else if (const auto length = newLengths.find(objectNumber); length != newLengths.end()) {
            // The whole span is rewritten, so it must hold nothing but the number.
            if (!number.match(QString::fromLatin1(pdf.mid(begin + head.size(), end - begin - head.size()))).hasMatch())
                return std::nullopt;
            out.append(head + QByteArray::number(length.value()) + "\nendobj\n");
        } else {
            out.append(pdf.constData() + begin, end - begin);
        }
    }
    const qsizetype newXref = out.size();
    const qsizetype headerEnd = pdf.indexOf('\n', xrefStart + 5);
    const int count = pdf.mid(xrefStart + 5, headerEnd - xrefStart - 5).simplified().split(' ').value(1).toInt();
    out.append(pdf.constData() + xrefStart, headerEnd + 1 - xrefStart);
    for (int n = 0; n < count; ++n) {
        const QByteArray line = pdf.mid(headerEnd + 1 + qsizetype(n) * 20, 20);
        // Only the ten digits change, so entries stay 20 bytes long: an object now at 1234 gets
        // "0000001234" and keeps its generation, type and line end.
        if (line.at(17) == 'f')
            out.append(line);
        else
            out.append(QByteArray::number(offsets.value(n)).rightJustified(10, '0') + line.mid(10));
    }
    // Objects keep their numbers and their count, so the trailer's references still hold and it is
    // copied as it stands.
    const qsizetype trailer = headerEnd + 1 + qsizetype(count) * 20;
    const qsizetype marker = pdf.lastIndexOf("startxref");
    out.append(pdf.constData() + trailer, marker - trailer);
    out.append("startxref\n" + QByteArray::number(newXref) + " \n%%EOF\n"); // as Qt writes it
    return out;
}

} // namespace pdf
