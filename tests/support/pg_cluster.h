#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

// A throwaway PostgreSQL server for the tests: initdb and pg_ctl from
// Debian's postgresql package, in a temporary folder, on a free port, run as
// the unprivileged user "nobody" when the tests run as root (the server
// refuses root). Local socket connections are trusted; TCP connections on
// 127.0.0.1 need the password (SCRAM) of their role.
class PgCluster
{
public:
    // The cluster of this test program, started on first use and stopped at
    // its end. Throws std::runtime_error (with the server's log) when it
    // cannot start.
    static PgCluster &shared();

    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    int port() const { return m_port; }
    QString socketFolder() const;

    // A connection string over the local socket as the superuser.
    std::string conninfo(const std::string &database) const;
    // A URI over TCP for `user` (password in it when given).
    std::string tcpUri(const std::string &database, const std::string &user, const std::string &password = {}) const;

    // Runs SQL as the superuser in `database` (several statements allowed).
    void exec(const std::string &database, const std::string &sql) const;
    // A new empty database (dropped first when it exists).
    void recreateDatabase(const std::string &name) const;

    // Stops the server at once (as a crash or a pulled cable would) / starts
    // it again on the same port.
    void stop();
    void start();

private:
    QString run(const QStringList &command, bool asServerUser) const;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
};

// The database environment of one test row: "this computer" (the local file)
// or "team server" (a fresh database on the shared cluster, chosen through
// VXR_DATABASE_URL as IT would).
class BackendChoice
{
public:
    explicit BackendChoice(const QString &backend);
    ~BackendChoice();
    bool server() const { return m_server; }
    // SQL run on the database as another program would (outside the
    // program's connection): the first column of every row as text.
    QStringList query(const QString &dbPath, const QString &sql) const;
    void exec(const QString &dbPath, const QString &sql) const;

private:
    bool m_server = false;
    QByteArray m_previous;
};
