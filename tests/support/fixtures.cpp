#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace fixtures {

Project project(const QString &id)
{
    Project p;
    p.id = id;
    // Times are text holding Unix seconds; the update is 3600 seconds, one hour, after the
    // creation.
    p.create_at = QStringLiteral("1620000000");
    p.update_at = QStringLiteral("1620003600");
    p.name = QStringLiteral("Plant ") + id;
    p.note = QStringLiteral("note of ") + id;
    p.distance_unit = QStringLiteral("cm");
    p.currency_unit = QStringLiteral("EUR");
    p.flow_unit = QStringLiteral("l/min");
    p.pressure_unit = QStringLiteral("bar");
    p.volume_unit = QStringLiteral("1000m3");
    p.cost_per_unit = 20;
    p.operating_hour_per_year = 8000;
    return p;
}

Leak leak(const QString &id, const QString &projectId)
{
    Leak l;
    l.id = id;
    l.project_id = projectId;
    l.create_at = QStringLiteral("1620000100");
    l.update_at = QStringLiteral("1620000200");
    l.tag = QStringLiteral("TAG-") + id;
    l.location = QStringLiteral("Hall A");
    l.grp = QStringLiteral("Line 1");
    l.note = QStringLiteral("hissing");
    l.distance = 150;
    l.pressure = 6.5;
    l.sound_level = 42;
    l.leakage_grade = 2;
    l.calculate_loss = 100;
    // Agrees with the other values: 100 l/min is 6 m3 an hour, 48000 m3 over 8000 hours, so 48
    // units of 1000 m3 at 20 each give 960.
    l.calculate_costs = 960;
    // Only a path, such as images/L1_1.jpg for L1; no picture is created here.
    l.image1_url = QStringLiteral("images/") + id + QStringLiteral("_1.jpg");
    l.distance_unit = QStringLiteral("cm");
    l.currency_unit = QStringLiteral("EUR");
    l.flow_unit = QStringLiteral("l/min");
    l.pressure_unit = QStringLiteral("bar");
    l.volume_unit = QStringLiteral("1000m3");
    l.cost_per_unit = 20;
    l.operating_hour_per_year = 8000;
    return l;
}

Customer customer(const QString &id)
{
    Customer c;
    c.id = id;
    // Written as a date and time with microseconds, while update_at holds Unix seconds, so a
    // customer covers both forms of time text.
    c.create_at = QStringLiteral("2021-05-04 13:07:09.123456");
    c.update_at = QStringLiteral("1620000000");
    c.name = QStringLiteral("ACME");
    c.address1 = QStringLiteral("1 Main Street");
    c.zip = QStringLiteral("12345");
    c.city = QStringLiteral("Springfield");
    c.country = QStringLiteral("US");
    return c;
}

ServiceCompany serviceCompany()
{
    ServiceCompany s;
    s.id = QStringLiteral("0");
    s.create_at = QStringLiteral("11111111111");
    s.update_at = QStringLiteral("11111111111");
    s.name = QStringLiteral("Leak Hunters");
    s.address1 = QStringLiteral("2 Side Road");
    s.contact_email = QStringLiteral("info@example.com");
    s.logo_url = QStringLiteral("logo.img");
    return s;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fixtures
