#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Captures console lines for as long as it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool has(const QString &line) const { return m_lines.contains(line); }
    int count(const QString &line) const { return int(m_lines.count(line)); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

// A fresh documents folder, no database connection and empty stores: what the
// program sees on a machine where it never ran. Assets point at the build tree.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();

    QString docPath() const { return m_docs->path(); }
    QString appPath() const { return m_docs->path() + QStringLiteral("/vxr"); }
    QString dbPath() const { return appPath() + QStringLiteral("/vxr.db"); }

    // Forgets the connection and the stores, as a new start of the program
    // on the same documents folder does.
    void restart();

private:
    std::unique_ptr<QTemporaryDir> m_docs;
};
