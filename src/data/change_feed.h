#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace pg {
class Connection;
}

// The other computers' changes on a team server: a connection of its own
// LISTENs to the announcements (Database::announce) and hands them on a
// moment after they arrive, grouped by table. The announcements of this
// program's own connection are left out: it knows its own writes.
class ChangeFeed : public QObject
{
    Q_OBJECT
public:
    explicit ChangeFeed(QObject *parent = nullptr);
    ~ChangeFeed() override;

    // Starts listening when the run uses a team server (false on this
    // computer's file). A server out of reach is tried again every few
    // seconds; so is a lost connection.
    bool start();
    void stop();
    bool listening() const { return m_conn != nullptr; }

signals:
    // The rows `ids` of `table` were written or deleted on another computer.
    void changed(const QString &table, const QStringList &ids);
    // The feed was cut and is listening again: changes in between may be
    // missed, so whoever follows it reloads everything.
    void resumed();

private:
    bool connectNow();
    void readSocket();
    void flush();
    void drop();

    std::unique_ptr<pg::Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_flush;
    QTimer m_retry;
    bool m_wasCut = false;
    QStringList m_order;                 // tables in the order they first came
    QHash<QString, QStringList> m_pending; // ids per table, each once
};
