// Reading the manifest's JSON strictly: every member is taken once and what is
// left over is an unknown key; values of the wrong kind or out of range are
// errors naming where they stand ("header.windowWidth: must be ...").
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Manifest_Fail(const std::string& where, const std::string& what);

// An object's members, each to be taken once.
class ManifestMembers {
public:
    ManifestMembers(json_object* object, std::string where);
    // The member's value, or null when absent; a member is taken only once.
    json_object* Take(const char* key);
    std::string Where(const char* key) const { return m_where + "." + key; }
    const std::string& Where() const { return m_where; }
    // Fails on the first member not taken.
    void CheckAllTaken() const;

private:
    std::string m_where;
    std::vector<std::pair<std::string, json_object*>> m_left;
};

// A whole number in 0..max; text in C notation ("0x...") is accepted for
// values that JSON numbers cannot hold exactly.
uint64_t Manifest_Unsigned(json_object* value, const std::string& where, uint64_t max);
int32_t Manifest_Signed32(json_object* value, const std::string& where);
bool Manifest_Boolean(json_object* value, const std::string& where);
double Manifest_Number(json_object* value, const std::string& where);
// A text, or null for JSON null.
const char* Manifest_Text(json_object* value, const std::string& where);
json_object* Manifest_Array(json_object* value, const std::string& where);

template <class T>
void Manifest_TakeUnsigned(ManifestMembers& members, const char* key, T& field) {
    if (json_object* v = members.Take(key)) field = T(Manifest_Unsigned(v, members.Where(key), T(~T(0))));
}
inline void Manifest_TakeSigned(ManifestMembers& members, const char* key, int32_t& field) {
    if (json_object* v = members.Take(key)) field = Manifest_Signed32(v, members.Where(key));
}
inline void Manifest_TakeFlag(ManifestMembers& members, const char* key, bool& field) {
    if (json_object* v = members.Take(key)) field = Manifest_Boolean(v, members.Where(key));
}
