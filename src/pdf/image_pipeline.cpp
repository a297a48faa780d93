#include "pdf/image_pipeline.h"

#include "pdf/picture.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pdf {

QString ImagePipeline::keyOf(const Picture *picture)
{
    const QSize size = picture->decodeSize();
    return picture->source().identity() + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
}

ImagePipeline::ImagePipeline(const std::vector<const Picture *> &uses, int ahead)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(threads);
    m_ahead = ahead > 0 ? ahead : 2 * threads + 2;
    for (const Picture *picture : uses) {
        auto known = m_keys.find(picture);
        if (known == m_keys.end())
            known = m_keys.emplace(picture, keyOf(picture)).first;
        Entry &entry = m_entries[known->second];
        if (entry.remainingUses++ == 0) {
            m_order.push_back(known->second);
            m_first.insert(known->second, picture);
        }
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
        const QString &key = m_order[m_next++];
        auto it = m_entries.find(key);
        if (it != m_entries.end() && !it->started)
            start(m_first.value(key), *it);
    }
}

QImage ImagePipeline::take(const Picture *picture, QString *error)
{
    const auto known = m_keys.find(picture);
    auto it = known == m_keys.end() ? m_entries.end() : m_entries.find(known->second);
    if (it == m_entries.end()) {
        // Not announced (drawn in a footer made while painting): decode here.
        return picture->source().decode(picture->decodeSize(), error);
    }
    if (!it->started)
        start(picture, *it);
    Decoded d = it->future.result();
    if (--it->remainingUses == 0) {
        m_entries.erase(it);
        --m_live;
    }
    topUp();
    if (d.image.isNull() && error)
        *error = d.error;
    return d.image;
}

} // namespace pdf
