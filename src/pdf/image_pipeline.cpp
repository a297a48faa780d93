#include "pdf/image_pipeline.h"

#include "pdf/picture.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pdf {

ImagePipeline::ImagePipeline(const std::vector<const Picture *> &uses, int ahead)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(threads);
    m_ahead = ahead > 0 ? ahead : 2 * threads + 2;
    for (const Picture *picture : uses) {
        Entry &entry = m_entries[picture];
        if (entry.remainingUses++ == 0)
            m_order.push_back(picture);
    }
    topUp();
}

ImagePipeline::~ImagePipeline()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void ImagePipeline::start(const Picture *picture, Entry &entry)
{
    const ImageSource source = picture->source();
    const QSize size = picture->decodeSize();
    entry.future = QtConcurrent::run(&m_pool, [source, size] {
        Decoded d;
        d.image = source.decode(size, &d.error);
        return d;
    });
    entry.started = true;
    ++m_live;
}

void ImagePipeline::topUp()
{
    while (m_live < m_ahead && m_next < m_order.size()) {
        auto it = m_entries.find(m_order[m_next++]);
        if (it != m_entries.end() && !it->second.started)
            start(it->first, it->second);
    }
}

QImage ImagePipeline::take(const Picture *picture, QString *error)
{
    auto it = m_entries.find(picture);
    if (it == m_entries.end()) {
        // Not announced (drawn in a footer made while painting): decode here.
        return picture->source().decode(picture->decodeSize(), error);
    }
    if (!it->second.started)
        start(picture, it->second);
    Decoded d = it->second.future.result();
    if (--it->second.remainingUses == 0) {
        m_entries.erase(it);
        --m_live;
    }
    topUp();
    if (d.image.isNull() && error)
        *error = d.error;
    return d.image;
}

} // namespace pdf
