// Digests of texts and files for scripts, as lower-case hexadecimal text.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/digest.h"
#include "runtime/io/fopen_file.h"
#include "runtime/io/load_save.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Either digest behind one interface, so each builtin is one line.
struct AnyDigest {
    // Picks the one state that the constructor prepares and that Update and Finish use, so it must
    // not change during the life of the object.
    bool sha1;
    SHA1_State s;
    MD5_State m;
    explicit AnyDigest(bool useSha1) : sha1(useSha1) {
        if (sha1)
            SHA1_Init(&s);
        else
            MD5_Init(&m);
    }
    // May be called repeatedly; the digest is that of all the pieces joined in order.
    void Update(const void* bytes, size_t length) {
        if (sha1) {
            SHA1_Update(&s, bytes, length);
            return;
        }
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        while (length > 0) {
            // MD5_Update is given a 32-bit length, so longer input goes in pieces of at most
            // 0x40000000 bytes. A length of 0x90000000 becomes two full pieces and one of
            // 0x10000000.
            uint32_t piece = length > 0x40000000u ? 0x40000000u : uint32_t(length);
            MD5_Update(&m, p, piece);
            p += piece;
            length -= piece;
        }
    }
    // Closes the running state, so call it once, after the last Update.
    std::string Finish() {
        if (sha1) {
            SHA1_Final(&s);
            return SHA1_Text(s);
        }
        MD5_Final(&m);
        return MD5_Text(m);
    }
};

void SetText(RValue* result, const std::string& text) {
    RValue_SetString(result, text.c_str());
}

// Digests the bytes of the text as they are, without the closing NUL. A null text counts as an
// empty one and still yields a digest.
void DigestUtf8(RValue& result, RValue* args, bool sha1) {
    const char* text = QVGetString(args, 0);
    AnyDigest digest(sha1);
    digest.Update(text ? text : "", text ? std::strlen(text) : 0);
    SetText(&result, digest.Finish());
}

// Digests the text as 16-bit units, so the result differs from DigestUtf8 even for plain ASCII:
// "A" goes in as the bytes 41 00.
void DigestUnicode(RValue& result, RValue* args, bool sha1) {
    std::string units = Digest_TextUnicodeUnits(QVGetString(args, 0));
    AnyDigest digest(sha1);
    digest.Update(units.data(), units.size());
    SetText(&result, digest.Finish());
}

BUILTIN_ROUTINE(F_Md5StringUtf8) { DigestUtf8(result, args, false); }
BUILTIN_ROUTINE(F_Sha1StringUtf8) { DigestUtf8(result, args, true); }
BUILTIN_ROUTINE(F_Md5StringUnicode) { DigestUnicode(result, args, false); }
BUILTIN_ROUTINE(F_Sha1StringUnicode) { DigestUnicode(result, args, true); }
BUILTIN_ROUTINE(F_Md5File) { Digest_FileText(QVGetString(args, 0), false, &result); }
BUILTIN_ROUTINE(F_Sha1File) { Digest_FileText(QVGetString(args, 0), true, &result); }

}  // namespace

// Decodes UTF-8 and writes each unit low byte first, whatever the byte order of the machine. The
// bytes C3 A9 decode to 0xE9 and come out as E9 00; F0 9F 98 80 decodes to 0x1F600 and comes out
// as 00 F6 01 00. Null gives no bytes.
std::string Digest_TextUnicodeUnits(const char* text) {
    std::string bytes;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text ? text : "");
    while (*p) {
        // The lead byte says how many follow; the followers are not checked,
        // but a NUL among them ends the text as it ends the string.
        uint32_t code = *p;
        // A byte below 0xC0 keeps 0 here and stands for itself, even if it is a follower without a
        // lead byte.
        int follow = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            follow = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            follow = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            follow = 1;
        }
        ++p;
        for (int i = 0; i < follow && *p; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        // Reached by a sequence such as C0 80, which decodes to zero: it ends the text just as a
        // real NUL would.
        if (code == 0) break;
        // A code point past 0xFFFF is its low 16 bits then the rest: not a
        // surrogate pair, which is what these digests have always been of.
        uint16_t units[2] = {uint16_t(code & 0xFFFF), uint16_t(code >> 16)};
        for (int u = 0; u < (code >= 0x10000 ? 2 : 1); ++u) {
            bytes.push_back(char(units[u] & 0xFF));
            bytes.push_back(char(units[u] >> 8));
        }
    }
    return bytes;
}

// The result is set to "" first, so each early return leaves an empty text. An empty file that
// opens is different: it gets the digest of zero bytes.
void Digest_FileText(const char* name, bool sha1, RValue* result) {
    SetText(result, "");
    if (!name) return;
    // The save area is asked first, so a saved file hides a bundled one of the same name.
    bool inSave = LoadSave_SaveFileExists(name);
    if (!inSave && !LoadSave_BundleFileExists(name)) return;
    AnyDigest digest(sha1);
    if (inSave) {
        std::string path = LoadSave_SavePath(name);
        std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
        if (!file) return;
        // A saved file is streamed in small blocks, so its size does not matter for memory.
        char block[2048];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) digest.Update(block, got);
        std::fclose(file);
    } else {
        FOpenFile* file = FOpenFile_Open(name, "rb");
        if (!file) return;
        // A bundled file is digested from its buffer in one go, which must happen before Close.
        if (file->buffer && file->buffer->data) digest.Update(file->buffer->data, size_t(file->buffer->usedSize));
        file->Close();
    }
    SetText(result, digest.Finish());
}

void Digest_RegisterBuiltins() {
    Code_Function_Add("md5_string_unicode", F_Md5StringUnicode, 1, 1);
    Code_Function_Add("md5_string_utf8", F_Md5StringUtf8, 1, 1);
    Code_Function_Add("md5_file", F_Md5File, 1, 1);
    Code_Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1, 1);
    Code_Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1, 1);
    Code_Function_Add("sha1_file", F_Sha1File, 1, 1);
}
