#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

// Base of the observable stores: one change signal that pages connect to.
class Store : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Only notifies the listeners (name kept as the program has always used it).
    void nofity() { emit changed(); }

signals:
    void changed();
};

// Raised when a store is asked to replace a record it does not hold.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The cached list of one record kind with an index by id. The list keeps the
// order of loading and then of addition; ids are unique in the database.
template<typename Record>
class RecordCache
{
public:
    const std::vector<Record> &list() const { return m_list; }

    const Record *find(const QString &id) const
    {
        const auto it = m_index.constFind(id);
        return it == m_index.cend() ? nullptr : &m_list[size_t(*it)];
    }

    std::optional<Record> copy(const QString &id) const
    {
        if (const Record *r = find(id))
            return *r;
        return std::nullopt;
    }

    void replaceAll(std::vector<Record> records)
    {
        m_list = std::move(records);
        reindex();
    }

    void append(Record record)
    {
        m_index.insert(record.id, qsizetype(m_list.size()));
        m_list.push_back(std::move(record));
    }

    // False when no cached record has that id.
    bool replace(const Record &record)
    {
        const auto it = m_index.constFind(record.id);
        if (it == m_index.cend())
            return false;
        m_list[size_t(*it)] = record;
        return true;
    }

    // False when no cached record has that id.
    bool remove(const QString &id)
    {
        const auto it = m_index.constFind(id);
        if (it == m_index.cend())
            return false;
        const size_t position = size_t(*it);
        m_list.erase(m_list.begin() + qsizetype(position));
        m_index.erase(it);
        for (size_t i = position; i < m_list.size(); ++i)
            m_index[m_list[i].id] = qsizetype(i);
        return true;
    }

    // Removes every record `drop` selects and re-indexes once: removing many
    // records one at a time would re-index the rest of the list each time.
    // Returns the number removed.
    template<typename Predicate>
    size_t removeIf(Predicate drop)
    {
        const auto end = std::remove_if(m_list.begin(), m_list.end(), drop);
        const size_t removed = size_t(m_list.end() - end);
        if (removed == 0)
            return 0;
        m_list.erase(end, m_list.end());
        reindex();
        return removed;
    }

private:
    void reindex()
    {
        m_index.clear();
        m_index.reserve(qsizetype(m_list.size()));
        for (size_t i = 0; i < m_list.size(); ++i) {
            if (!m_index.contains(m_list[i].id))
                m_index.insert(m_list[i].id, qsizetype(i));
        }
    }

    std::vector<Record> m_list;
    QHash<QString, qsizetype> m_index;
};

[[noreturn]] void throwUnknownRecord(const char *kind, const QString &id);
[[noreturn]] void throwNoList(const char *kind);
