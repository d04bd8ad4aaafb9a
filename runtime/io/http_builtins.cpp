// The http_ builtins and the results they hand to scripts. Each request
// builtin returns the new request's id at once (-1 when the address is not
// http:// or https://, written in lower case); the outcome arrives later as
// asynchronous event 62 whose map carries the same id.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/http_client.h"
#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/http.h"
#include "runtime/io/load_save.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

constexpr int32_t EVENT_HTTP = 62;

bool IsWebUrl(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A request whose transfer failed carries an error text; what it received
// before failing is no result, and none of it reaches the script.
bool Failed(HTTP_REQ_CONTEXT* context) {
    return static_cast<HTTP_REQ_CONTEXT_WIN32*>(context)->errorText != nullptr;
}

// The received bytes as text: a NUL byte ends it.
std::string ReceivedText(HTTP_REQ_CONTEXT* context) {
    int32_t size = context->dataSize.load();
    if (!context->data || size <= 0) return std::string();
    const char* bytes = reinterpret_cast<const char*>(context->data);
    return std::string(bytes, strnlen(bytes, size_t(size)));
}

int32_t ResultMap(HTTP_REQ_CONTEXT* context, double status, const char* resultText, double resultNumber) {
    const AsyncMapEntry entries[] = {
        {"id", double(context->id), nullptr},
        {"url", 0, context->url ? context->url : ""},
        {"result", resultNumber, resultText},
        {"http_status", double(context->httpStatus.load()), nullptr},
        {"response_headers", double(context->responseHeaders), nullptr},
        {"status", status, nullptr},
    };
    return g_AsyncMapServices.create(entries, 6);
}

int32_t Http_ResultText(HTTP_REQ_CONTEXT* context, void*, int32_t* mapIndex) {
    const std::string text = Failed(context) ? std::string() : ReceivedText(context);
    bool received = context->dataSize.load() > 0 && !Failed(context);
    *mapIndex = ResultMap(context, received ? 0 : -1, text.c_str(), 0);
    return EVENT_HTTP;
}

// Everything received is written, whatever the HTTP status (an error page
// too), in one piece; a transfer that failed writes nothing, so no file can
// pass for a finished download.
int32_t Http_ResultFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapIndex) {
    const char* path = static_cast<const char*>(userData);
    bool written = false;
    if (!Failed(context) && path && path[0]) {
        // Written through the sandbox's writer, which checks the path again
        // now: a download can take long, and a link put under the name
        // meanwhile must not carry the bytes out of the save area.
        written = LoadSave_WriteSaveFile(path, context->data, context->dataSize.load());
    }
    *mapIndex = ResultMap(context, written ? 0 : -1, path ? path : "", 0);
    return EVENT_HTTP;
}

void Http_FreeFilePath(HTTP_REQ_CONTEXT* context) {
    if (context->userData) MemoryManager::Free(context->userData);
    context->userData = nullptr;
}

// The response goes into the buffer at its position, which moves past the
// bytes copied; the buffer may be deleted again afterwards.
int32_t Http_ResultBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapIndex) {
    int32_t index = int32_t(reinterpret_cast<intptr_t>(userData));
    Buffer_Standard* buffer = Buffer_Get(index);
    int32_t size = context->dataSize.load();
    double position = -1;
    if (buffer) {
        if (size > 0 && buffer->position >= 0 && !Failed(context)) {
            int end = Buffer_CopyMemoryToBuffer(buffer, context->data, size, 0, size, buffer->position,
                                                buffer->Grows(), buffer->Wraps(), false);
            if (end >= 0) buffer->position = end;
        }
        position = buffer->position;
    }
    bool received = size > 0 && !Failed(context);
    const AsyncMapEntry entries[] = {
        {"id", double(context->id), nullptr},
        {"url", 0, context->url ? context->url : ""},
        {"result", position, nullptr},
        {"http_status", double(context->httpStatus.load()), nullptr},
        {"response_headers", double(context->responseHeaders), nullptr},
        {"contentLength", double(size), nullptr},
        {"sizeDownloaded", double(size), nullptr},
        {"status", received ? 0.0 : -1.0, nullptr},
    };
    *mapIndex = g_AsyncMapServices.create(entries, 8);
    if (buffer && --buffer->refCount < 0) Debug_Printf("Decrementing buffer ref count to less than zero\n");
    return EVENT_HTTP;
}

struct HeaderEntry {
    std::string key;
    bool keyIsText;
    std::string value;
};

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The header lines from a script's map. A "Content-Length" entry (any case)
// bounds the body length; written exactly so, its line carries the length
// actually sent. A "Cookie" entry (any case) keeps the request free of
// cookies of its own. A CR or LF in a name or value would end its line and
// begin a header (or a request) of the script's making: such a map gives no
// headers, and refused is set.
std::string HttpRequest_BuildHeaders(int32_t map, int32_t* bodyLength, bool* noCookies, bool* refused) {
    std::vector<HeaderEntry> entries;
    g_HttpMapServices.forEach(
        map,
        [](void* user, const char* key, bool keyIsText, const char* value) {
            static_cast<std::vector<HeaderEntry>*>(user)->push_back({key ? key : "", keyIsText, value ? value : ""});
        },
        &entries);
    *refused = false;
    for (const HeaderEntry& entry : entries) {
        if (HasLineBreak(entry.key) || HasLineBreak(entry.value)) {
            *refused = true;
            return std::string();
        }
    }
    for (const HeaderEntry& entry : entries) {
        if (!entry.keyIsText) continue;
        if (bodyLength && strcasecmp(entry.key.c_str(), "Content-Length") == 0) {
            double number = 0;
            const char* text = entry.value.c_str();
            while (*text == ' ') ++text;
            std::from_chars(text, text + std::strlen(text), number);
            // A length is never negative: the body is read from memory by it.
            int32_t length = number < 0 ? 0 : number > INT32_MAX ? INT32_MAX : int32_t(number);
            if (*bodyLength < 0 || *bodyLength > length) *bodyLength = length;
        }
        if (strcasecmp(entry.key.c_str(), "Cookie") == 0) *noCookies = true;
    }
    std::string lines;
    for (const HeaderEntry& entry : entries) {
        lines += entry.key;
        lines += ": ";
        if (bodyLength && entry.keyIsText && entry.key == "Content-Length")
            lines += std::to_string(*bodyLength);
        else
            lines += entry.value;
        lines += "\r\n";
    }
    return lines;
}

BUILTIN_ROUTINE(F_HttpGet) {
    g_HttpUsed = true;
    result = -1.0;
    const char* url = QVGetString(args, 0);
    if (!IsWebUrl(url)) return;
    result = double(Http_Get(url, Http_ResultText, nullptr, nullptr));
}

BUILTIN_ROUTINE(F_HttpGetFile) {
    g_HttpUsed = true;
    result = -1.0;
    const char* url = QVGetString(args, 0);
    std::string path = LoadSave_SavePath(QVGetString(args, 1));
    if (!IsWebUrl(url)) return;
    if (!path.empty()) File_CreatePathDirectory(path.c_str());
    result = double(Http_Get(url, Http_ResultFile, Http_FreeFilePath, CopyText(path)));
}

BUILTIN_ROUTINE(F_HttpPostString) {
    g_HttpUsed = true;
    result = -1.0;
    const char* url = QVGetString(args, 0);
    const char* text = QVGetString(args, 1);
    if (!IsWebUrl(url)) return;
    result = double(Http_Post(url, text, Http_ResultText, nullptr, nullptr));
}

BUILTIN_ROUTINE(F_HttpRequest) {
    g_HttpUsed = true;
    result = -1.0;
    const char* url = QVGetString(args, 0);
    std::string method = QVGetString(args, 1);
    int32_t map = QVGetInt32(args, 2);
    const char* text = nullptr;
    Buffer_Standard* buffer = nullptr;
    int32_t bufferIndex = -1;
    int32_t bodyLength = -1;
    if ((args[3].kind & KIND_MASK) == VALUE_STRING) {
        const char* body = QVGetString(args, 3);
        if (body && body[0]) {
            text = body;
            bodyLength = int32_t(std::strlen(body));
        }
    } else {
        bufferIndex = QVGetInt32(args, 3);
        buffer = Buffer_Get(bufferIndex);
        if (buffer && buffer->usedSize != 0) bodyLength = buffer->usedSize;
    }
    bool noCookies = false, refused = false;
    std::string headers = HttpRequest_BuildHeaders(map, &bodyLength, &noCookies, &refused);
    if (!IsWebUrl(url)) return;
    // The method and the headers go into the request as written: one holding
    // a line break, a space or a control character would rewrite it.
    if (refused || !HttpClient_IsValidMethod(method.c_str())) {
        Debug_Printf("http_request: the method is empty, or it or a header holds a line break or a control "
                     "character; nothing was sent\n");
        return;
    }
    const void* body = nullptr;
    AsyncProcessFn process = Http_ResultText;
    void* userData = nullptr;
    if (text) {
        body = text;
    } else if (buffer && buffer->usedSize > 0) {
        body = buffer->data;
        bodyLength = std::min(bodyLength, buffer->usedSize);
    } else if (buffer) {
        // An empty buffer receives the response; it may not be deleted meanwhile.
        ++buffer->refCount;
        process = Http_ResultBuffer;
        userData = reinterpret_cast<void*>(intptr_t(bufferIndex));
    }
    int32_t id = Http_Request(url, method.c_str(), headers.c_str(), body, body ? bodyLength : 0, process, nullptr,
                              userData, noCookies);
    if (id < 0 && process == Http_ResultBuffer) --buffer->refCount;
    result = double(id);
}

BUILTIN_ROUTINE(F_HttpGetRequestCrossorigin) {
    RValue_SetString(&result, "");
}

BUILTIN_ROUTINE(F_HttpSetRequestCrossorigin) {}

}  // namespace

void HttpFunctions_Register() {
    Code_Function_Add("http_post_string", F_HttpPostString, 2, 1);
    Code_Function_Add("http_get", F_HttpGet, 1, 1);
    Code_Function_Add("http_get_file", F_HttpGetFile, 2, 1);
    Code_Function_Add("http_request", F_HttpRequest, 4, 1);
    Code_Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, 1);
    Code_Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, 1);
}
