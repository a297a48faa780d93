#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QThreadPool>

#include <unordered_map>
#include <vector>

namespace pdf {

class Picture;

// Decodes the pictures of a document on worker threads a few ahead of the
// painter, in the order they will be painted, and drops each decoded image
// after its last use, so memory stays flat however many pictures there are.
// Pictures of the same source drawn at the same size share one decoded image,
// which the PDF then holds once.
class ImagePipeline {
public:
    // `uses`: the pictures in painting order; one may be painted more than once.
    explicit ImagePipeline(const std::vector<const Picture *> &uses, int ahead = 0);
    ~ImagePipeline();

    ImagePipeline(const ImagePipeline &) = delete;
    ImagePipeline &operator=(const ImagePipeline &) = delete;

    // The decoded picture; a null image and `error` when it cannot be decoded.
    QImage take(const Picture *picture, QString *error);

    // Decoded or decoding pictures held at the moment.
    int held() const { return m_live; }

private:
    struct Decoded {
        QImage image;
        QString error;
    };
    struct Entry {
        QFuture<Decoded> future;
        int remainingUses = 0;
        bool started = false;
    };

    static QString keyOf(const Picture *picture);
    void start(const Picture *picture, Entry &entry);
    void topUp();

    QThreadPool m_pool;
    std::unordered_map<const Picture *, QString> m_keys;
    // By source and decode size; the picture is the first one announced.
    QHash<QString, Entry> m_entries;
    QHash<QString, const Picture *> m_first;
    std::vector<QString> m_order;
    size_t m_next = 0;
    int m_live = 0;
    int m_ahead;
};

} // namespace pdf
