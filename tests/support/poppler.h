#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// Reads PDF files back with the poppler command-line tools (poppler-utils).
namespace poppler {

// pdftotext -layout of one page (from 1) or, with page 0, of the whole file.
QString text(const QString &pdf, int page = 0);
// pdfinfo's page count; -1 when pdfinfo fails.
int pageCount(const QString &pdf);
// pdfinfo's listing of the document information, or with `metadata` its XMP metadata.
QString info(const QString &pdf, bool metadata = false);

struct Image {
    int page = 0;
    int width = 0;
    int height = 0;
    int object = 0; // the same object on several pages is one embedded picture
};
std::vector<Image> images(const QString &pdf);

struct Font {
    QString name; // with its subset prefix, e.g. ABCDEF+NotoSansSC-Regular
    QString type;
    bool embedded = false;
};
std::vector<Font> fonts(const QString &pdf);

// Words with their boxes in points from the top-left of the page.
struct Word {
    int page = 0;
    QString text;
    QRectF box;
};
std::vector<Word> words(const QString &pdf);

} // namespace poppler
