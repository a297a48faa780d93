#pragma once

#include "pdf/block.h"
#include "pdf/image_pipeline.h"

#include <QMarginsF>
#include <QPageSize>

#include <functional>
#include <vector>

class QIODevice;

namespace pdf {

// A run of pages. Its content starts on a new page and flows onto as many
// pages as it needs; every page carries the header at the top of the text area
// and the footer at its bottom.
struct Section {
    BlockPtr header;
    // Made for each page with its number and the number of pages of the whole document.
    std::function<BlockPtr(int pageNumber, int pageCount)> footer;
    std::vector<BlockPtr> content;

    void add(BlockPtr block) { content.push_back(std::move(block)); }
};

struct Pagination {
    int pageCount = 0;
    // Number (from 1) of the first page of each section.
    std::vector<int> firstPages;
};

// What a PDF reader shows as the document's properties.
struct Properties {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

class Document {
public:
    Document();

    // Title and creator go into the document information; all four into its
    // XMP metadata (dc:title, dc:creator, dc:description, xmp:CreatorTool), the
    // only place Qt's writer has for author and subject.
    void setProperties(Properties properties) { m_properties = std::move(properties); }
    const Properties &properties() const { return m_properties; }
    // The JPEG quality (1-100) of the photos in the file; 0 keeps the writer's own (94).
    void setPhotoQuality(int quality) { m_photoQuality = quality; }

    void setTheme(Theme theme) { m_theme = std::move(theme); }
    const Theme &theme() const { return m_theme; }
    void setPageSize(const QPageSize &size) { m_pageSize = size; }
    void setMargins(const QMarginsF &points) { m_margins = points; }

    Section &addSection();
    const std::vector<Section> &sections() const { return m_sections; }

    // Lays the document out and writes it as PDF into `device`, which must be open
    // for writing. Throws std::runtime_error (for instance a picture that cannot
    // be decoded); the device then holds an incomplete document.
    Pagination write(QIODevice *device) const;

    // Every block of type T in the sections' content, in document order.
    template <class T>
    std::vector<const T *> findAll() const
    {
        std::vector<const T *> out;
        for (const Section &section : m_sections)
            for (const BlockPtr &block : section.content)
                collect<T>(*block, out);
        return out;
    }

private:
    // With a photo quality, `pictures` receives what the painting embedded.
    Pagination writePdf(QIODevice *device, int photoQuality, std::vector<EmbeddedPicture> *pictures) const;

    Theme m_theme;
    Properties m_properties;
    int m_photoQuality = 0;
    QPageSize m_pageSize;
    QMarginsF m_margins;
    std::vector<Section> m_sections;
};

} // namespace pdf
