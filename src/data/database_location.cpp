/*
 * Turns the stored database choice into a libpq connection string, the environment taking
 * precedence. conninfo() returns the environment's string as it is; otherwise it passes what
 * saved() reads to conninfoOf(), and an empty result stands for the local file. Nothing is cached
 * here: every call reads the settings or the environment anew, so saved() sees what an earlier
 * save() stored.
 */
#include "data/database_location.h"

#include "data/storage_manager.h"

#include <QSettings>

namespace database_location {

namespace {

QString settingsFile()
{
    return StorageManager::appPath() + QStringLiteral("/vxr.ini");
}

// A value for a key=value connection string: in single quotes, with quotes
// and backslashes escaped.
std::string quoted(const QString &value)
{
    // O'Neil becomes 'O\'Neil', and an empty value becomes ''. Going byte by byte is fine in
    // UTF-8, where neither character occurs inside a multi-byte sequence.
    std::string out = "'";
    for (char c : value.toStdString()) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

Choice saved()
{
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    Choice choice;
    // A missing key, or any word but "team", selects the local file.
    choice.team = settings.value(QStringLiteral("database/location")).toString() == QStringLiteral("team");
    TeamServer &s = choice.server;
    s.host = settings.value(QStringLiteral("database/host"), s.host).toString();
    s.port = settings.value(QStringLiteral("database/port"), s.port).toInt();
    s.database = settings.value(QStringLiteral("database/name"), s.database).toString();
    s.user = settings.value(QStringLiteral("database/user"), s.user).toString();
    // An unknown mode is dropped and the default "prefer" stays, so conninfoOf() gets a listed
    // mode from here.
    const QString mode = settings.value(QStringLiteral("database/sslmode"), s.sslMode).toString();
    if (sslModes().contains(mode))
        s.sslMode = mode;
    return choice;
}

void save(const Choice &choice)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // The server's fields are written for a local choice too, so switching back to the team finds
    // them again.
    settings.setValue(QStringLiteral("database/location"), choice.team ? QStringLiteral("team") : QStringLiteral("local"));
    settings.setValue(QStringLiteral("database/host"), choice.server.host);
    settings.setValue(QStringLiteral("database/port"), choice.server.port);
    settings.setValue(QStringLiteral("database/name"), choice.server.database);
    settings.setValue(QStringLiteral("database/user"), choice.server.user);
    settings.setValue(QStringLiteral("database/sslmode"), choice.server.sslMode);
    settings.sync();
}

bool fromEnvironment()
{
    // A variable holding only spaces counts as unset.
    return !qEnvironmentVariable("VXR_DATABASE_URL").trimmed().isEmpty();
}

std::string conninfo()
{
    if (fromEnvironment())
        return qEnvironmentVariable("VXR_DATABASE_URL").trimmed().toStdString();
    const Choice choice = saved();
    return choice.team ? conninfoOf(choice.server) : std::string();
}

std::string conninfoOf(const TeamServer &server)
{
    std::string info = "host=" + quoted(server.host) + " port=" + std::to_string(server.port)
                       + " dbname=" + quoted(server.database) + " sslmode=" + quoted(server.sslMode);
    // Without a user the key is left out, and libpq picks its own default.
    if (!server.user.isEmpty())
        info += " user=" + quoted(server.user);
    return info;
}

const QStringList &sslModes()
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    return modes;
}

} // namespace database_location
