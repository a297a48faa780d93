#include "pdf/document.h"

#include "pdf/image_pipeline.h"
#include "pdf/picture_streams.h"
#include "pdf/picture.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>
#include <utility>

namespace pdf {
namespace {

// In points. Absorbs rounding in summed heights, so that a fragment ending at 700.000001 in a room
// of 700 is neither moved to the next page nor clipped.
constexpr double kTolerance = 0.01;

// The fragment is borrowed from a SectionLayout or from another fragment's repeatHeader. y counts
// down from the top of the body, below the header.
struct Placed {
    const Fragment *fragment;
    double y;
};

struct Page {
    size_t section;
    std::vector<Placed> items;
};

struct SectionLayout {
    double headerHeight = 0;
    double bodyHeight = 0;
    // Must not grow once the section is paginated, because the pages point at these elements.
    std::vector<Fragment> fragments;
};

// Fills pages greedily in fragment order. The first page is added before any fragment is looked
// at, so a section without content still gets a page with its header and footer.
void paginate(size_t sectionIndex, const SectionLayout &layout, std::vector<Page> &pages)
{
    const std::vector<Fragment> &frags = layout.fragments;
    const double room = layout.bodyHeight;
    pages.push_back({sectionIndex, {}});
    double y = 0;
    for (size_t i = 0; i < frags.size(); ++i) {
        const Fragment &f = frags[i];
        double need = f.height;
        // Asks for the next fragment's room as well, so that both move on together: in a room of
        // 700 with y at 660, heights 30 and 50 need 80 and start a new page. A pair too tall for
        // one page falls back to the fragment's own height.
        if (f.keepWithNext && i + 1 < frags.size() && need + frags[i + 1].height <= room)
            need += frags[i + 1].height;
        // At the top of a page a fragment is placed whatever its height; without the y > 0 test,
        // one taller than the room would leave an empty page before it.
        if (y > 0 && y + need > room + kTolerance) {
            // Spacing that does not fit is dropped; it never starts a page.
            if (f.discardAtBreak)
                continue;
            pages.push_back({sectionIndex, {}});
            y = 0;
            if (f.repeatHeader) {
                pages.back().items.push_back({f.repeatHeader.get(), 0});
                y = f.repeatHeader->height;
            }
        }
        pages.back().items.push_back({&f, y});
        y += f.height;
    }
}

// Escaped for XML, without the control characters XML does not allow.
QString xmlEscaped(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            kept.append(c);
    }
    return kept.toHtmlEscaped();
}

// Title and subject are wrapped as language alternatives and the author as an ordered list, the
// forms XMP defines for these Dublin Core fields.
QByteArray xmpMetadata(const Properties &p)
{
    const auto alt = [](const QString &text) {
        return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>").arg(xmlEscaped(text));
    };
    // The texts go in through one arg() call, so a title that contains "%2" is not itself taken
    // for a placeholder, as it would be in a chain of calls.
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                       "<dc:title>%1</dc:title>\n"
                       "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                       "<dc:description>%3</dc:description>\n"
                       "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
                       "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>")
            .arg(alt(p.title), xmlEscaped(p.author), alt(p.subject), xmlEscaped(p.creator));
    return xmp.toUtf8();
}

} // namespace

Document::Document()
    : m_pageSize(QPageSize::A4), m_margins(cm(2), cm(2), cm(2), cm(2))
{
}

// The reference points into a vector and is good only until the next call, which may move the
// sections.
Section &Document::addSection()
{
    m_sections.emplace_back();
    return m_sections.back();
}

Pagination Document::write(QIODevice *device) const
{
    if (m_photoQuality <= 0)
        return writePdf(device, 0, nullptr);
    // Written whole first, with small stand-ins for the photos, whose JPEGs
    // then take their places in the finished file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::vector<EmbeddedPicture> pictures;
    Pagination result = writePdf(&buffer, m_photoQuality, &pictures);
    buffer.close();
    std::optional<QByteArray> pdf = embedPictures(buffer.buffer(), pictures);
    // Lets go of the first file and the JPEG list before the result is written or the document is
    // painted again.
    buffer.setData(QByteArray());
    pictures.clear();
    if (!pdf) {
        // Not the file the stand-ins were counted on: written again, the
        // writer encoding the photos itself.
        result = writePdf(device, 0, nullptr);
        return result;
    }
    // write() returns the number of bytes taken, so a short write counts as a failure too.
    if (device->write(*pdf) != pdf->size())
        throw std::runtime_error("Cannot write the PDF document: " + device->errorString().toStdString());
    return result;
}

Pagination Document::writePdf(QIODevice *device, int photoQuality, std::vector<EmbeddedPicture> *pictures) const
{
    QPdfWriter writer(device);
    writer.setResolution(1200);
    writer.setPageSize(m_pageSize);
    // With no margins in the writer, the painter's origin is the corner of the page; m_margins is
    // added to the rectangles below instead.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(m_properties.title);
    writer.setCreator(m_properties.creator);
    // A creator alone needs no XMP here, since setCreator has already passed it on.
    if (!m_properties.title.isEmpty() || !m_properties.author.isEmpty() || !m_properties.subject.isEmpty())
        writer.setDocumentXmpMetadata(xmpMetadata(m_properties));

    LayoutContext ctx(&writer, m_theme);
    const QSizeF page = m_pageSize.size(QPageSize::Point);
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double textHeight = page.height() - m_margins.top() - m_margins.bottom();

    // First pass: measure everything and break it into pages.
    std::vector<SectionLayout> layouts(m_sections.size());
    std::vector<Page> pages;
    Pagination result;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections[s];
        SectionLayout &layout = layouts[s];
        if (section.header)
            layout.headerHeight = section.header->layout(ctx, width);
        // Footers differ only in their numbers, which do not change their height.
        const double footerHeight = section.footer ? section.footer(1, 1)->layout(ctx, width) : 0;
        layout.bodyHeight = textHeight - layout.headerHeight - footerHeight;
        // Set before the content is broken up, because blocks read it while laying themselves out;
        // Picture caps its height with it. A text height of 728 with a header of 30 and a footer
        // of 20 leaves 678.
        ctx.setPageRoom(layout.bodyHeight);
        for (const BlockPtr &block : section.content) {
            std::vector<Fragment> part = block->fragments(ctx, width);
            std::move(part.begin(), part.end(), std::back_inserter(layout.fragments));
        }
        // Taken before paginate adds the section's first page: sections of 3 and 2 pages start on
        // pages 1 and 4.
        result.firstPages.push_back(int(pages.size()) + 1);
        paginate(s, layout, pages);
    }
    result.pageCount = int(pages.size());

    // Second pass: paint, with the pictures decoded ahead in painting order.
    std::vector<const Picture *> pictureUses;
    // Has to follow the order of the painting loop below. A header's pictures are listed again for
    // each page, as the pipeline counts uses to know when an image can be dropped.
    for (const Page &p : pages) {
        if (const BlockPtr &header = m_sections[p.section].header)
            collect<Picture>(*header, pictureUses);
        for (const Placed &item : p.items)
            pictureUses.insert(pictureUses.end(), item.fragment->pictures.begin(), item.fragment->pictures.end());
    }
    // Starts decoding at once, so it comes after layout, which settles the size each picture is
    // decoded at.
    ImagePipeline images(pictureUses, 0, photoQuality);

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Cannot start writing the PDF document");
    PaintContext paintCtx(painter, ctx, &images);
    try {
        for (size_t i = 0; i < pages.size(); ++i) {
            // The painter's begin() has already opened the first page.
            if (i > 0 && !writer.newPage())
                throw std::runtime_error("Cannot add a page to the PDF document");
            const Page &p = pages[i];
            const Section &section = m_sections[p.section];
            const SectionLayout &layout = layouts[p.section];
            painter.save();
            // From here on the painter works in points, the unit of the layout.
            painter.scale(ctx.scale(), ctx.scale());
            if (section.header)
                section.header->paint(paintCtx, QRectF(m_margins.left(), m_margins.top(), width, layout.headerHeight));
            const double top = m_margins.top() + layout.headerHeight;
            for (const Placed &item : p.items) {
                const Fragment &f = *item.fragment;
                // A fragment taller than the whole body is cut off at the body's edge, so it does
                // not run into the footer.
                const bool tooTall = f.height > layout.bodyHeight + kTolerance;
                if (tooTall) {
                    painter.save();
                    painter.setClipRect(QRectF(m_margins.left(), top, width, layout.bodyHeight));
                }
                f.paint(paintCtx, QRectF(m_margins.left(), top + item.y, width, f.height));
                if (tooTall)
                    painter.restore();
            }
            if (section.footer) {
                const BlockPtr footer = section.footer(int(i) + 1, result.pageCount);
                // Each footer is a new block and needs its own layout before painting; its height
                // then places it upwards from the bottom margin.
                const double h = footer->layout(ctx, width);
                footer->paint(paintCtx, QRectF(m_margins.left(), page.height() - m_margins.bottom() - h, width, h));
            }
            painter.restore();
        }
    } catch (...) {
        painter.end();
        throw;
    }
    if (!painter.end())
        throw std::runtime_error("Cannot finish writing the PDF document");
    // Complete only now, as the list grows while pages are painted.
    if (pictures)
        *pictures = images.embedded();
    return result;
}

} // namespace pdf
