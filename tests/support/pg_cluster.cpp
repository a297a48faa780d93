/*
 * Runs a private PostgreSQL server in a temporary folder and lets a test choose between it and a
 * local database file. The server is started by the first use of PgCluster::shared() and serves
 * the whole test process. BackendChoice empties its schema, points VXR_DATABASE_URL at it for its
 * own lifetime, and sends the test's SQL to whichever backend was chosen.
 */
#include "pg_cluster.h"

#include "sql.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

constexpr const char *kDatabase = "vxr_test";
// PostgreSQL refuses to run as root, so under root the server gets this user and group id. The
// setpriv arguments in run() repeat the number and must match it.
constexpr uid_t kNobody = 65534;

// The server programs of Debian's postgresql package (the newest version
// installed), or VXR_PG_BINDIR.
QString serverPrograms()
{
    const QString given = qEnvironmentVariable("VXR_PG_BINDIR");
    if (!given.isEmpty())
        return given;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Compared as numbers: as text, "9" would come before "15". Names that are not numbers count
    // as 0 and go last.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        // A version folder can exist without the server programs, so the search goes on to the
        // next older one.
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    throw std::runtime_error("No PostgreSQL server programs (initdb) in /usr/lib/postgresql: install postgresql-15 "
                             "(scripts/deps.sh does)");
}

// Binds to port 0, which makes the kernel pick an unused port, and reads the choice back. The
// socket is closed again so that the server itself can bind the port.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (s >= 0)
            ::close(s);
        throw std::runtime_error("No free TCP port on 127.0.0.1");
    }
    ::close(s);
    return ntohs(address.sin_port);
}

// Opens a connection for each call, so session settings such as SET end with it. Several
// statements in one text run as a single transaction, and only the last result is seen. If rows is
// given, it receives the first column, with NULL as "<null>".
void execOn(const std::string &conninfo, const std::string &sql, QStringList *rows = nullptr)
{
    PGconn *conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied first, because the message belongs to the connection that is freed next.
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("Cannot connect to the test server: " + error);
    }
    PGresult *result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(conn);
        throw std::runtime_error("SQL failed on the test server: " + error + " (" + sql + ")");
    }
    if (rows && status == PGRES_TUPLES_OK && PQnfields(result) > 0) {
        for (int i = 0; i < PQntuples(result); ++i)
            *rows << (PQgetisnull(result, i, 0) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(result, i, 0)));
    }
    PQclear(result);
    PQfinish(conn);
}

} // namespace

PgCluster &PgCluster::shared()
{
    // Created on the first call and destroyed at process exit. If the constructor throws, the next
    // call tries again.
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster() : m_dir(std::make_unique<QTemporaryDir>()), m_bin(serverPrograms()), m_port(freePort())
{
    const bool root = ::geteuid() == 0;
    // A temporary folder is open to its owner only, so the server user has to own it to work
    // inside.
    if (root && ::chown(QFile::encodeName(m_dir->path()).constData(), kNobody, kNobody) != 0)
        throw std::runtime_error("Cannot give the test server's folder to the user nobody");
    const QString password = m_dir->path() + QStringLiteral("/password");
    QFile file(password);
    if (!file.open(QIODevice::WriteOnly) || file.write("admin\n") < 0)
        throw std::runtime_error("Cannot write the test server's password file");
    // Closing flushes the text to the file before initdb reads it.
    file.close();
    if (root && ::chown(QFile::encodeName(password).constData(), kNobody, kNobody) != 0)
        throw std::runtime_error("Cannot give the password file to the user nobody");
    // Socket connections need no password while TCP ones do, which is why conninfo() carries none
    // and tcpUri() can take one.
    run({m_bin + QStringLiteral("/initdb"), QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
         QStringLiteral("--locale=C"), QStringLiteral("-U"), QStringLiteral("postgres"),
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("--pwfile=") + password, QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data")},
        true);
    start();
    // The "postgres" database exists from initdb on, so it is the one to connect to while creating
    // another.
    exec("postgres", std::string("CREATE DATABASE ") + kDatabase);
}

PgCluster::~PgCluster()
{
    // A test may have stopped the server itself.
    if (m_running)
        stop();
}

QString PgCluster::socketFolder() const
{
    return m_dir->path();
}

// Runs a program to its end and returns its output, standard and error output merged. Failing to
// start, taking longer than 120 seconds, crashing or a non-zero exit code all throw, with the
// server log added to the message.
QString PgCluster::run(const QStringList &command, bool asServerUser) const
{
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (asServerUser && ::geteuid() == 0) {
        // The original program becomes an argument: "initdb -D x" turns into "setpriv ... initdb
        // -D x". Not used for a normal user, who can run the server directly.
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), program}
                    + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString log;
        QFile serverLog(m_dir->path() + QStringLiteral("/server.log"));
        if (serverLog.open(QIODevice::ReadOnly))
            log = QString::fromUtf8(serverLog.readAll());
        throw std::runtime_error(QStringLiteral("%1 %2 failed: %3\n%4")
                                     .arg(program, arguments.join(QLatin1Char(' ')),
                                          QString::fromUtf8(process.readAll()), log)
                                     .toStdString());
    }
    return QString::fromUtf8(process.readAll());
}

// Also brings the server back after stop(), on the same data and port. The -w option makes pg_ctl
// wait until the server is ready, so callers can connect right away.
void PgCluster::start()
{
    // Commits reach the kernel as on a real server (a stop with "immediate"
    // must keep them); only the flushes to the disk are left out.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                           "-c full_page_writes=off")
                                .arg(m_port)
                                .arg(m_dir->path());
    run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
         QStringLiteral("-l"), m_dir->path() + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
         options, QStringLiteral("start")},
        true);
    m_running = true;
}

void PgCluster::stop()
{
    // Cleared first, so the destructor does not try a second stop if this one throws.
    m_running = false;
    run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
        true);
}

// The host is an absolute path, which libpq takes as the folder of the Unix socket. The port is
// still needed, as it is part of the socket's file name.
std::string PgCluster::conninfo(const std::string &database) const
{
    return "host=" + m_dir->path().toStdString() + " port=" + std::to_string(m_port) + " dbname=" + database
           + " user=postgres";
}

// The parts are inserted as they are, so characters with a meaning in a URI must already be
// percent-encoded.
std::string PgCluster::tcpUri(const std::string &database, const std::string &user, const std::string &password) const
{
    return "postgresql://" + user + (password.empty() ? "" : ":" + password) + "@127.0.0.1:" + std::to_string(m_port)
           + "/" + database;
}

void PgCluster::exec(const std::string &database, const std::string &sql) const
{
    execOn(conninfo(database), sql);
}

void PgCluster::recreateDatabase(const std::string &name) const
{
    // Two separate calls, because neither statement may run inside a transaction, and one combined
    // text would be one. FORCE ends sessions still connected, which would otherwise block the
    // drop. The name is not quoted, so it has to be a plain identifier.
    exec("postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    exec("postgres", "CREATE DATABASE " + name);
}

// Only the exact text "team server" selects the server; anything else means the local file. The
// old variable is saved before the body changes it, so the destructor can put it back.
BackendChoice::BackendChoice(const QString &backend)
    : m_server(backend == QLatin1String("team server")), m_previous(qgetenv("VXR_DATABASE_URL"))
{
    if (!m_server) {
        qunsetenv("VXR_DATABASE_URL");
        return;
    }
    PgCluster &cluster = PgCluster::shared();
    // An empty schema is quicker than a new database and as clean.
    cluster.exec(kDatabase, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; "
                            "CREATE SCHEMA public");
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(cluster.conninfo(kDatabase)));
}

BackendChoice::~BackendChoice()
{
    // A variable that was set but empty counts as unset here.
    if (m_previous.isEmpty())
        qunsetenv("VXR_DATABASE_URL");
    else
        qputenv("VXR_DATABASE_URL", m_previous);
}

QStringList BackendChoice::query(const QString &dbPath, const QString &sql) const
{
    // The parameter named sql does not hide the namespace, since only namespaces and types are
    // considered before "::". On the server, dbPath is ignored.
    if (!m_server)
        return sql::column(dbPath, sql);
    QStringList rows;
    execOn(PgCluster::shared().conninfo(kDatabase), sql.toStdString(), &rows);
    return rows;
}

void BackendChoice::exec(const QString &dbPath, const QString &sql) const
{
    if (!m_server) {
        // The local runner reports failure by its return value; throwing here makes both backends
        // fail in the same way.
        if (!sql::run(dbPath, sql))
            throw std::runtime_error("SQL failed: " + sql.toStdString());
        return;
    }
    execOn(PgCluster::shared().conninfo(kDatabase), sql.toStdString());
}
