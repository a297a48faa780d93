#pragma once

#include <QString>

#include <string>

// Where the program's data lives: this computer's "vxr.db" (the default) or
// a team's PostgreSQL server. The choice is kept in "vxr.ini" (group
// "database"), never with a password: libpq's password file or the dialog at
// start provide that. The environment variable VXR_DATABASE_URL, a libpq
// connection URI, wins over the file (for IT's deployment and tests).
namespace database_location {

struct TeamServer
{
    QString host;
    int port = 5432;
    QString database = QStringLiteral("vxr");
    QString user;
    // libpq's sslmode: disable, allow, prefer, require, verify-ca, verify-full.
    QString sslMode = QStringLiteral("prefer");

    bool operator==(const TeamServer &) const = default;
};

struct Choice
{
    bool team = false;
    TeamServer server;
};

// The choice saved in vxr.ini (this computer when none).
Choice saved();
void save(const Choice &choice);

// The connection string of the run: VXR_DATABASE_URL when set, else the saved
// team server's, else empty (this computer).
std::string conninfo();
// True when conninfo() comes from VXR_DATABASE_URL.
bool fromEnvironment();

// A key=value connection string for the server, values quoted as libpq wants.
std::string conninfoOf(const TeamServer &server);

// The SSL modes libpq knows, weakest first.
const QStringList &sslModes();

} // namespace database_location
