/*
 * Reads the extension packages into nested records (a package holds files and options, a file
 * holds functions) and writes them with one Pack_EXTN call at the end. Manifest_PackExtensions
 * calls ReadFile and ReadOption for each package, and ReadFile calls ReadFunction. Each level
 * extends the where text, so an error names the exact item. Option values are turned into base64
 * and kept in the shared pack.texts, which outlives the local strings they are made from.
 */
#include "tools/packgame/manifest_extensions.h"

#include <charconv>
#include <string>
#include <vector>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

// Three bytes form a 24-bit word that is cut into four 6-bit letters. At the end, missing bytes
// count as zero and their letters become '=': "Hi" gives the word 0x486900 and the text "SGk=".
// Empty text gives empty output.
std::string Base64(const std::string& text) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        // The uint8_t cast comes first because char may be signed: a byte such as 0xC3 would
        // otherwise extend its sign over the whole word.
        uint32_t word = uint32_t(uint8_t(text[i])) << 16;
        if (i + 1 < text.size()) word |= uint32_t(uint8_t(text[i + 1])) << 8;
        if (i + 2 < text.size()) word |= uint32_t(uint8_t(text[i + 2]));
        out += kAlphabet[(word >> 18) & 63];
        out += kAlphabet[(word >> 12) & 63];
        out += i + 1 < text.size() ? kAlphabet[(word >> 6) & 63] : '=';
        out += i + 2 < text.size() ? kAlphabet[word & 63] : '=';
    }
    return out;
}

// "real" (2) or "text" (1), as the runtime's signatures count them.
uint32_t ValueType(json_object* value, const std::string& where) {
    // A null text becomes "", which matches neither type and so ends in the error below.
    std::string type = Manifest_Text(value, where) ? Manifest_Text(value, where) : "";
    if (type == "real") return 2;
    if (type == "text") return 1;
    Manifest_Fail(where, "must be \"real\" or \"text\"");
}

// Null when the member is absent; callers use that to report a missing member or to choose a
// default.
const char* TakeText(ManifestMembers& m, const char* key) {
    json_object* v = m.Take(key);
    return v ? Manifest_Text(v, m.Where(key)) : nullptr;
}

ExtensionFunctionSource ReadFunction(json_object* root, const std::string& where) {
    ManifestMembers m(root, where);
    ExtensionFunctionSource f;
    f.name = TakeText(m, "name");
    if (!f.name || !*f.name) Manifest_Fail(where, "needs a name");
    json_object* id = m.Take("id");
    if (!id) Manifest_Fail(where, "needs an id");
    // The limit is the greatest signed 32-bit value, so the top bit of an id stays clear.
    f.id = uint32_t(Manifest_Unsigned(id, m.Where("id"), 0x7fffffff));
    f.externalName = TakeText(m, "external");
    if (!f.externalName) f.externalName = f.name;
    // Set before the optional member is read, so 12 stands when the manifest gives no kind.
    f.kind = 12;
    Manifest_TakeUnsigned(m, "kind", f.kind);
    if (json_object* v = m.Take("result")) f.returnType = ValueType(v, m.Where("result"));
    if (json_object* v = m.Take("arguments")) {
        Manifest_Array(v, m.Where("arguments"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            f.argumentTypes.push_back(ValueType(json_object_array_get_idx(v, i), m.Where("arguments")));
    }
    m.CheckAllTaken();
    return f;
}

// Unlike ManifestPack::ReadFile this opens nothing: it reads one item of "files" and records the
// file's name. The init and final functions stay null when they are not given.
ExtensionFileSource ReadFile(json_object* root, const std::string& where) {
    ManifestMembers m(root, where);
    ExtensionFileSource file;
    file.fileName = TakeText(m, "file");
    if (!file.fileName || !*file.fileName) Manifest_Fail(where, "needs a file");
    file.initFunction = TakeText(m, "init");
    file.finalFunction = TakeText(m, "final");
    Manifest_TakeUnsigned(m, "kind", file.kind);
    if (json_object* v = m.Take("functions")) {
        Manifest_Array(v, m.Where("functions"));
        for (size_t i = 0; i < json_object_array_length(v); ++i)
            file.functions.push_back(ReadFunction(json_object_array_get_idx(v, i),
                                                  m.Where("functions") + "[" + std::to_string(i) + "]"));
    }
    m.CheckAllTaken();
    return file;
}

// An option's value as the runtime decodes it: "True"/"False", a number's
// shortest text, or the text itself, each as base64.
ExtensionOptionSource ReadOption(json_object* root, const std::string& where, ManifestPack& pack) {
    ManifestMembers m(root, where);
    ExtensionOptionSource option;
    option.name = TakeText(m, "name");
    if (!option.name || !*option.name) Manifest_Fail(where, "needs a name");
    json_object* value = m.Take("value");
    if (!value) Manifest_Fail(where, "needs a value");
    std::string text;
    // The JSON type alone chooses the kind: true is kind 0 and "True", while the string "true" is
    // kind 2 and keeps its spelling.
    if (json_object_is_type(value, json_type_boolean)) {
        option.kind = 0;
        text = Manifest_Boolean(value, m.Where("value")) ? "True" : "False";
    } else if (json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int)) {
        option.kind = 1;
        char buffer[64];
        // to_chars writes no terminating zero, so the returned end bounds the text. 2.50 becomes
        // "2.5", stored as "Mi41".
        auto end = std::to_chars(buffer, buffer + sizeof buffer, Manifest_Number(value, m.Where("value"))).ptr;
        text.assign(buffer, end);
    } else {
        option.kind = 2;
        const char* given = Manifest_Text(value, m.Where("value"));
        text = given ? given : "";
    }
    m.CheckAllTaken();
    // The encoded text is local until it is stored here; option.value then points at the stored
    // copy, which does not move when later options are added.
    pack.texts.push_back(Base64(text));
    option.value = pack.texts.back().c_str();
    return option;
}

}  // namespace

void Manifest_PackExtensions(json_object* extensions, ManifestPack& pack) {
    if (!extensions) return;
    Manifest_Array(extensions, "extensions");
    std::vector<ExtensionPackageSource> packages;
    for (size_t p = 0; p < json_object_array_length(extensions); ++p) {
        std::string where = "extensions[" + std::to_string(p) + "]";
        ManifestMembers m(json_object_array_get_idx(extensions, p), where);
        ExtensionPackageSource package;
        package.present = true;
        package.name = TakeText(m, "name");
        if (!package.name || !*package.name) Manifest_Fail(where, "needs a name");
        package.identifier = TakeText(m, "identifier");
        // Only an absent identifier falls back to the name; an empty one is not replaced.
        if (!package.identifier) package.identifier = package.name;
        package.version = TakeText(m, "version");
        package.further = TakeText(m, "further");
        if (json_object* v = m.Take("files")) {
            Manifest_Array(v, m.Where("files"));
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                package.files.push_back(
                    ReadFile(json_object_array_get_idx(v, i), m.Where("files") + "[" + std::to_string(i) + "]"));
        }
        if (json_object* v = m.Take("options")) {
            Manifest_Array(v, m.Where("options"));
            for (size_t i = 0; i < json_object_array_length(v); ++i)
                package.options.push_back(ReadOption(json_object_array_get_idx(v, i),
                                                     m.Where("options") + "[" + std::to_string(i) + "]", pack));
        }
        m.CheckAllTaken();
        // Moved to spare copying the nested lists; package is not used again in this round.
        packages.push_back(std::move(package));
    }
    // An empty list still reaches this call, unlike an absent member, which returns at the top.
    Pack_EXTN(pack.writer, packages);
}
