// Feeds arbitrary bytes to what the import does with a description file before
// it touches the database: decoding project_leaks.json into records, the rules
// for the names that become paths, the leak id extension, the time stamps and
// the number texts. Decoding may refuse the input with its errors; anything
// else (a crash, a sanitizer report, a record that does not survive its own
// column map) is a finding.
#include "models/column_map.h"
#include "models/project_leak_response.h"
#include "state/storage_paths.h"
#include "utils/number_text.h"
#include "utils/utils.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: %s\n", what);
        std::abort();
    }
}

// The rules answer with PathRuleError or not at all.
void checkName(const QString &name)
{
    try {
        storage_paths::checkProjectId(name);
        require(!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                    !name.contains(QLatin1Char(':')) && name != QLatin1String("..") && name != QLatin1String("."),
                "checkProjectId accepted a name that is no folder name");
        (void)storage_paths::projectStorageFolder(name);
    } catch (const storage_paths::PathRuleError &) {
    }
    try {
        storage_paths::checkMediaPath(name);
        require(!name.startsWith(QLatin1Char('/')) && !name.startsWith(QLatin1Char('\\')),
                "checkMediaPath accepted an absolute path");
        const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
        require(!parts.contains(QStringLiteral("..")), "checkMediaPath accepted a \"..\" part");
    } catch (const storage_paths::PathRuleError &) {
    }
    (void)Utils::millisecondsOfStamp(name);
    try {
        (void)Utils::formatDateFromSecondFromEpoch(name);
    } catch (const std::runtime_error &) {
    }
}

void numberTexts(double value)
{
    (void)numtext::shortest(value);
    for (int decimals = 0; decimals <= 3; ++decimals)
        (void)numtext::fixed(value, decimals);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkName(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));

    ProjectLeakResponse response;
    try {
        response = ProjectLeakResponse::parse(bytes);
    } catch (const nlohmann::json::exception &) {
        return 0;
    } catch (const RecordTypeError &) {
        return 0;
    }

    // The records as the database keeps them read back equal.
    const ProjectLeakResponse again = ProjectLeakResponse::fromJson(response.toJson());
    require(again.project == response.project, "the project changed through its column map");
    require(again.leaks == response.leaks, "a leak changed through its column map");

    checkName(response.project.id);
    (void)response.project.toString();
    numberTexts(response.project.cost_per_unit);
    for (Leak &leak : response.leaks) {
        if (leak.id.size() <= 10)
            leak.id += QLatin1Char('_') + leak.project_id;
        for (const QString *path : {&leak.image1_url, &leak.image2_url, &leak.voice1_url, &leak.voice2_url})
            checkName(*path);
        (void)Utils::millisecondsOfStamp(leak.update_at);
        (void)leak.toString();
        for (double value : {leak.distance, leak.pressure, leak.sound_level, leak.calculate_loss, leak.calculate_costs})
            numberTexts(value);
    }
    return 0;
}
