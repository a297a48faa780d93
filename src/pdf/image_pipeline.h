#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QThreadPool>

#include <unordered_map>
#include <vector>

namespace pdf {

class Picture;

// One picture as the PDF writer holds it, in the order the writer first met it.
struct EmbeddedPicture {
    // The size of the image the painter drew.
    QSize drawn;
    // When not empty, the image drawn was a stand-in of `drawn` pixels: the
    // picture's stream is this JPEG of `size` pixels (three components).
    QByteArray jpeg;
    QSize size;
};

// Decodes the pictures of a document on worker threads a few ahead of the
// painter, in the order they will be painted, and drops each decoded image
// after its last use, so memory stays flat however many pictures there are.
// Pictures of the same source drawn at the same size share one decoded image,
// which the PDF then holds once.
//
// With a JPEG quality, opaque pictures are encoded as they are handed out (on
// the painting thread) and the painter gets a small stand-in image instead; `embedded()` then says
// which stream of the finished file is which picture's JPEG, so the writer
// never encodes a photo itself (Qt's writer has no quality setting).
class ImagePipeline {
public:
    // `uses`: the pictures in painting order; one may be painted more than once.
    explicit ImagePipeline(const std::vector<const Picture *> &uses, int ahead = 0, int jpegQuality = 0);
    ~ImagePipeline();

    ImagePipeline(const ImagePipeline &) = delete;
    ImagePipeline &operator=(const ImagePipeline &) = delete;

    // The image to draw for `picture` (decoded, or its stand-in); a null image
    // and `error` when it cannot be decoded. Each image returned is drawn.
    QImage take(const Picture *picture, QString *error);

    // Decoded or decoding pictures held at the moment.
    int held() const { return m_live; }

    // Every distinct image handed out by take(), in the order handed out.
    const std::vector<EmbeddedPicture> &embedded() const { return m_embedded; }

private:
    struct Decoded {
        QImage image;
        QString error;
        QByteArray jpeg;
        QSize size;
    };
    struct Entry {
        QFuture<Decoded> future;
        QImage standIn;
        QByteArray jpeg;
        bool encoded = false;
        int remainingUses = 0;
        bool started = false;
    };

    static QString keyOf(const Picture *picture);
    void start(const Picture *picture, Entry &entry);
    void topUp();
    QImage handOut(const QImage &image, const Decoded *encoded);

    QThreadPool m_pool;
    std::unordered_map<const Picture *, QString> m_keys;
    // By source and decode size; the picture is the first one announced.
    QHash<QString, Entry> m_entries;
    QHash<QString, const Picture *> m_first;
    std::vector<QString> m_order;
    size_t m_next = 0;
    int m_live = 0;
    int m_ahead;
    int m_jpegQuality;
    std::vector<EmbeddedPicture> m_embedded;
    QSet<qint64> m_handedOut;
};

} // namespace pdf
