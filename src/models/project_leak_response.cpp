/*
 * Turns the JSON text of a survey's description into one project with its leaks, and a record back
 * into JSON. parse checks the nesting on the raw text, decodes it and hands the result to
 * fromJson, which checks the JSON types from the outside in before it reads a record. Faults in
 * the text are reported as RecordTypeError, with the file's name and, for a leak, its place in the
 * list.
 */
#include "models/project_leak_response.h"

namespace {

// The wording completes "must be an object, but is", so the kinds carry their article; the
// decoder's three number types share one.
const char *jsonKind(const ColumnMap &v)
{
    switch (v.type()) {
    case ColumnMap::value_t::null: return "null";
    case ColumnMap::value_t::string: return "a text";
    case ColumnMap::value_t::boolean: return "a boolean";
    case ColumnMap::value_t::number_integer:
    case ColumnMap::value_t::number_unsigned:
    case ColumnMap::value_t::number_float: return "a number";
    case ColumnMap::value_t::object: return "an object";
    case ColumnMap::value_t::array: return "an array";
    default: return "an unknown value";
    }
}

// Gives a null value for a key that is missing, so that the callers' type checks cover absent and
// null alike. Otherwise the reference points into map and lasts no longer than it.
const ColumnMap &member(const ColumnMap &map, const char *key)
{
    static const ColumnMap null;
    const auto it = map.find(key);
    return it == map.end() ? null : *it;
}

// A description file nests three levels deep. The decoder copies nested values
// recursively when an object grows, so a file nested some ten thousand levels
// deep would overflow the stack; such a file is refused before decoding.
constexpr int kMaxNesting = 64;

// Counts open brackets without decoding: 64 levels pass and the 65th throws. Brackets inside a
// string don't count, and an escaped quote doesn't end the string, so {"note":"[\"["} is one level
// deep.
void checkNesting(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                throw RecordTypeError("project_leaks.json: the values are nested deeper than "
                                      + std::to_string(kMaxNesting) + " levels (at byte "
                                      + std::to_string(i + 1) + ")");
        } else if (c == ']' || c == '}') {
            if (--depth < 0)
                return; // unbalanced: the decoder tells where
        }
    }
}

} // namespace

ProjectLeakResponse ProjectLeakResponse::fromJson(const ColumnMap &map)
{
    if (!map.is_object())
        throw RecordTypeError(std::string("project_leaks.json: the top level must be an object, but is ")
                              + jsonKind(map));
    const ColumnMap &project = member(map, "project");
    if (!project.is_object())
        throw RecordTypeError(std::string("project_leaks.json: \"project\" must be an object, but is ")
                              + jsonKind(project));
    const ColumnMap &leaks = member(map, "leaks");
    if (!leaks.is_array())
        throw RecordTypeError(std::string("project_leaks.json: \"leaks\" must be an array, but is ")
                              + jsonKind(leaks));

    ProjectLeakResponse response;
    try {
        response.project = Project::fromJson(project);
    } catch (const RecordTypeError &error) {
        // Project::fromJson can't tell where in the file its record stands, so the place goes in
        // front of the detail here.
        throw RecordTypeError("project_leaks.json, the project", error.detail());
    }
    response.leaks.reserve(leaks.size());
    for (size_t i = 0; i < leaks.size(); ++i) {
        const ColumnMap &element = leaks[i];
        // Counted from 1, as a technician counts the leaks of a survey.
        std::string where = "project_leaks.json, leak " + std::to_string(i + 1);
        if (!element.is_object())
            throw RecordTypeError(where + " must be an object, but is " + jsonKind(element));
        // Only a text id goes into the message; a missing or numeric one is left to Leak::fromJson
        // to refuse. With the id "a7", a fault in the second leak is placed at:
        // project_leaks.json, leak 2 (id "a7").
        const ColumnMap &id = member(element, "id");
        if (id.is_string())
            where += " (id \"" + id.get_ref<const std::string &>() + "\")";
        try {
            response.leaks.push_back(Leak::fromJson(element));
        } catch (const RecordTypeError &error) {
            throw RecordTypeError(where, error.detail());
        }
    }
    return response;
}

ColumnMap ProjectLeakResponse::toJson() const
{
    ColumnMap map = ColumnMap::object();
    map["project"] = project.toJson();
    ColumnMap list = ColumnMap::array();
    for (const Leak &leak : leaks)
        list.push_back(leak.toJson());
    map["leaks"] = std::move(list);
    return map;
}

ProjectLeakResponse ProjectLeakResponse::parse(std::string_view text)
{
    // Has to come before the decoding, which is where the stack would overflow.
    checkNesting(text);
    ColumnMap map;
    try {
        map = ColumnMap::parse(text);
    } catch (const ColumnMap::exception &error) {
        // The decoder's text begins with its own tag, "[json.exception.parse_error.101] ";
        // the user gets what follows it (line and column included).
        std::string_view said = error.what();
        if (said.starts_with('[')) {
            if (const size_t end = said.find("] "); end != std::string_view::npos)
                said.remove_prefix(end + 2);
        }
        throw RecordTypeError("project_leaks.json is not valid JSON: " + std::string(said));
    }
    return fromJson(map);
}
