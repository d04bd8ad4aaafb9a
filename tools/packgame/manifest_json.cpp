/*
 * Checks and converts json-c values for the manifest readers. ManifestMembers lists an object's
 * members, Take removes them one at a time, and CheckAllTaken reports a leftover. The value
 * functions test the type before they convert, and every refusal goes through Manifest_Fail, which
 * throws and so ends the whole read.
 */
#include "tools/packgame/manifest_json.h"

#include <cerrno>
#include <cstdlib>

void Manifest_Fail(const std::string& where, const std::string& what) {
    throw ManifestError(where + ": " + what);
}

ManifestMembers::ManifestMembers(json_object* object, std::string where) : m_where(std::move(where)) {
    if (!object || !json_object_is_type(object, json_type_object))
        Manifest_Fail(m_where, "must be an object");
    // Keys are copied but values are borrowed, so the tree must outlive this object.
    json_object_object_foreach(object, key, value) m_left.emplace_back(key, value);
}

// A second Take of a key returns null. So does a member set to JSON null, which json-c holds as a
// null pointer, but that one counts as taken.
json_object* ManifestMembers::Take(const char* key) {
    for (size_t i = 0; i < m_left.size(); ++i) {
        if (m_left[i].first == key) {
            json_object* value = m_left[i].second;
            m_left.erase(m_left.begin() + long(i));
            return value;
        }
    }
    return nullptr;
}

void ManifestMembers::CheckAllTaken() const {
    if (!m_left.empty()) Manifest_Fail(m_where, "unknown key \"" + m_left.front().first + "\"");
}

uint64_t Manifest_Unsigned(json_object* value, const std::string& where, uint64_t max) {
    if (json_object_is_type(value, json_type_string)) {
        const char* text = json_object_get_string(value);
        char* end = nullptr;
        // strtoull sets errno on overflow but never clears it, so an old error would otherwise be
        // blamed on this number.
        errno = 0;
        // Base 0 follows the C prefixes: "0x1F" gives 31 and "010" gives 8. A leftover character
        // at end fails.
        unsigned long long parsed = std::strtoull(text, &end, 0);
        if (errno || !*text || *end || *text == '-' || parsed > max)
            Manifest_Fail(where, "is not an unsigned number in range");
        return parsed;
    }
    if (!json_object_is_type(value, json_type_int)) Manifest_Fail(where, "must be a whole number");
    // Must come before the unsigned read, which would turn a negative number into 0.
    if (json_object_get_int64(value) < 0) Manifest_Fail(where, "must not be negative");
    uint64_t parsed = json_object_get_uint64(value);
    if (parsed > max) Manifest_Fail(where, "is out of range");
    return parsed;
}

int32_t Manifest_Signed32(json_object* value, const std::string& where) {
    // Text is taken as a 32-bit pattern, so "0xFFFFFFFF" gives -1, while "-1" as text is refused.
    if (json_object_is_type(value, json_type_string))
        return int32_t(uint32_t(Manifest_Unsigned(value, where, 0xffffffffu)));
    if (!json_object_is_type(value, json_type_int)) Manifest_Fail(where, "must be a whole number");
    int64_t parsed = json_object_get_int64(value);
    if (parsed < INT32_MIN || parsed > INT32_MAX) Manifest_Fail(where, "is out of range");
    return int32_t(parsed);
}

bool Manifest_Boolean(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_boolean)) Manifest_Fail(where, "must be true or false");
    return json_object_get_boolean(value);
}

double Manifest_Number(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_double) && !json_object_is_type(value, json_type_int))
        Manifest_Fail(where, "must be a number");
    return json_object_get_double(value);
}

const char* Manifest_Text(json_object* value, const std::string& where) {
    if (json_object_is_type(value, json_type_null)) return nullptr;
    if (!json_object_is_type(value, json_type_string)) Manifest_Fail(where, "must be a text");
    // The text belongs to the value and lasts only as long as its tree.
    return json_object_get_string(value);
}

json_object* Manifest_Array(json_object* value, const std::string& where) {
    if (!json_object_is_type(value, json_type_array)) Manifest_Fail(where, "must be an array");
    return value;
}
