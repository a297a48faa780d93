#include "test_env.h"

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "state/media_cache.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

ConsoleCapture::ConsoleCapture()
{
    console::setSink([this](const QString &line) { m_lines << line; });
}

ConsoleCapture::~ConsoleCapture()
{
    // The sink holds this object's address, so it must go before the object does.
    console::setSink({});
}

TestEnv::TestEnv() : m_docs(std::make_unique<QTemporaryDir>())
{
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    restart();
}

TestEnv::~TestEnv()
{
    DBManager::resetForTesting();
    stores::resetForTesting();
}

void TestEnv::restart()
{
    DBManager::resetForTesting();
    stores::resetForTesting();
    media_cache::resetForTesting();
    StorageManager::setDocumentsFolderForTesting(m_docs->path());
}
