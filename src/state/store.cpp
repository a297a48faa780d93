/*
 * Builds and throws the stores' two StoreError messages: for an id that is not cached, and for a
 * list without a database connection.
 */
#include "state/store.h"

#include "data/db_manager.h"

void throwUnknownRecord(const char *kind, const QString &id)
{
    throw StoreError(QStringLiteral("%1 \"%2\" is not in the store").arg(QLatin1String(kind), id).toStdString());
}

void throwNoList(const char *kind)
{
    throw StoreError(QStringLiteral("Cannot load %1 records: %2")
                         .arg(QLatin1String(kind), DBManager::noConnectionMessage())
                         .toStdString());
}
