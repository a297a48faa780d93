/*
 * Receives change announcements over a connection of its own and emits them as one signal per
 * table. A socket notifier calls readSocket(), which collects ids in m_pending and table order in
 * m_order until the flush timer empties both. A broken connection is dropped, and the retry timer
 * reconnects until it succeeds. stop() ends both timers and discards what is waiting.
 */
#include "data/change_feed.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/pg_connection.h"
#include "utils/console.h"

#include <QSocketNotifier>

ChangeFeed::ChangeFeed(QObject *parent) : QObject(parent)
{
    // A burst (an import of hundreds of leaks commits at once) is handed on
    // in one go.
    m_flush.setSingleShot(true);
    m_flush.setInterval(30);
    connect(&m_flush, &QTimer::timeout, this, &ChangeFeed::flush);
    m_retry.setInterval(3000);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // resumed() is held back while m_wasCut is false, as when the first connection merely came
        // late.
        if (connectNow()) {
            m_retry.stop();
            if (m_wasCut)
                emit resumed();
        }
    });
}

ChangeFeed::~ChangeFeed() = default;

bool ChangeFeed::start()
{
    if (!DBManager::isTeamServer())
        return false;
    if (m_conn || connectNow())
        return true;
    m_retry.start();
    return true;
}

void ChangeFeed::stop()
{
    m_retry.stop();
    m_flush.stop();
    drop();
    m_pending.clear();
    m_order.clear();
}

bool ChangeFeed::connectNow()
{
    try {
        m_conn = DBManager::openListener();
        if (!m_conn)
            return false;
        m_conn->exec(std::string("LISTEN ") + Database::changeChannel);
    } catch (const std::exception &error) {
        m_conn.reset();
        console::print(QStringLiteral("Listening for changes failed: ") + QString::fromStdString(error.what()));
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(m_conn->socket()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ChangeFeed::readSocket);
    return true;
}

void ChangeFeed::drop()
{
    // The notifier watches the connection's socket, so it must go before the connection closes it.
    m_notifier.reset();
    m_conn.reset();
}

void ChangeFeed::readSocket()
{
    std::vector<pg::Connection::Notification> notifications;
    try {
        notifications = m_conn->takeNotifications();
    } catch (const std::exception &) {
        notifications.clear();
    }
    const int own = DBManager::ownServerProcess();
    for (const auto &n : notifications) {
        if (n.senderPid == own)
            continue;
        const QString payload = QString::fromStdString(n.payload);
        const qsizetype space = payload.indexOf(QLatin1Char(' '));
        // "customer 42" splits into table and id; a payload without a space or with an empty table
        // name is skipped.
        if (space <= 0)
            continue;
        const QString table = payload.left(space);
        const QString id = payload.mid(space + 1);
        QStringList &ids = m_pending[table];
        if (ids.isEmpty() && !m_order.contains(table))
            m_order << table;
        if (!ids.contains(id))
            ids << id;
    }
    // A running timer is not restarted, so steady traffic cannot put off the flush.
    if (!m_pending.isEmpty() && !m_flush.isActive())
        m_flush.start();
    if (m_conn && m_conn->broken()) {
        // Cut (the server restarted, the network went): listen again soon.
        drop();
        m_wasCut = true;
        m_retry.start();
    }
}

void ChangeFeed::flush()
{
    // Both are emptied before emitting, so a slot that leads back here cannot disturb the loop.
    const QStringList order = std::exchange(m_order, {});
    const QHash<QString, QStringList> pending = std::exchange(m_pending, {});
    for (const QString &table : order)
        emit changed(table, pending.value(table));
}
