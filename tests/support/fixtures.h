#pragma once

#include "models/customer.h"
#include "models/leak.h"
#include "models/project.h"
#include "models/service_company.h"

// Small records for tests: every field filled with something recognisable.
namespace fixtures {

Project project(const QString &id = QStringLiteral("P1"));
Leak leak(const QString &id = QStringLiteral("L1"), const QString &projectId = QStringLiteral("P1"));
Customer customer(const QString &id = QStringLiteral("P1"));
ServiceCompany serviceCompany();

// A file with these bytes (its folders made); a failure fails the test.
void writeFile(const QString &path, const QByteArray &bytes);
// A file's bytes (empty when it cannot be read).
QByteArray readFile(const QString &path);

} // namespace fixtures
