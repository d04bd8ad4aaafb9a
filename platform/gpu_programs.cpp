// Programs over OpenGL: shaders compiled and linked, the linked programs
// kept on disk in the driver's own binary form, and the uniforms and
// attributes a script sees.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_internal.h"

using namespace gpu_gl;

namespace gpu_gl {

int32_t g_lastProgramFailure = 2;

// Shaders and programs report compiling and linking alike: when `status`
// says the step failed, the driver's reason joins `log` and the object is deleted.
template <typename GetStatus, typename GetLog, typename Delete>
bool Succeeded(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete destroy,
               std::string& log) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return true;
    char text[1024] = {};
    getLog(object, sizeof text, nullptr, text);
    log += text;
    destroy(object);
    return false;
}

GLuint CompileStage(GLenum stage, const char* source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    if (!Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, log))
        return 0;
    return shader;
}

// Linked programs the driver hands back in its own binary form are kept in
// the user's cache folder, one file a program, so a later process loads them
// instead of compiling: a process's first compile sets up the driver's whole
// compiler (6-16 ms of every start), and loading a kept program does not.
// A file names the driver and the program's whole text (both stages and
// their bindings); one that does not match is compiled again and rewritten.
// The same driver does not take every process's binary: now and then a
// process reports another identity of its own (the software rasteriser's
// view of the processor), refuses the binaries the others wrote and writes
// one they refuse. So a file holds a few binaries, the last written first:
// a load tries each, and a compile puts its binary before the others, so
// neither kind of process undoes what the other kept.
namespace fs = std::filesystem;

constexpr char kKeptMagic[] = "orvena program 2\n";
constexpr size_t kKeptBinaries = 4;

struct KeptBinary {
    uint32_t format = 0;
    std::string bytes;
};

fs::path KeptProgramFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return fs::path(cache) / "orvena" / "programs";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".cache" / "orvena" / "programs";
    return {};
}

// The driver and both stages, with the bindings the link applies (tag).
std::string KeptProgramKey(const char* tag, const char* vertex, const char* pixel) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0) return {};
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return std::string(value ? reinterpret_cast<const char*>(value) : "");
    };
    std::string key = text(GL_VENDOR) + '\n' + text(GL_RENDERER) + '\n' + text(GL_VERSION) + '\n' + tag + '\n';
    key += vertex;
    key += '\0';
    key += pixel;
    return key;
}

fs::path KeptProgramFile(const std::string& key) {
    const fs::path folder = KeptProgramFolder();
    if (folder.empty()) return {};
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
    return folder / name;
}

// The binaries kept under key, in the file's order; none for a missing
// file, another key or a damaged file (its whole rest is dropped).
std::vector<KeptBinary> ReadKeptBinaries(const std::string& key) {
    std::vector<KeptBinary> binaries;
    if (key.empty()) return binaries;
    const fs::path file = KeptProgramFile(key);
    if (file.empty()) return binaries;
    std::ifstream in(file, std::ios::binary);
    if (!in) return binaries;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t magic = sizeof kKeptMagic - 1;
    size_t at = magic + 8 + key.size();
    if (bytes.size() < at || bytes.compare(0, magic, kKeptMagic) != 0) return binaries;
    uint64_t keyLength = 0;
    std::memcpy(&keyLength, bytes.data() + magic, 8);
    if (keyLength != key.size() || bytes.compare(magic + 8, key.size(), key) != 0) return binaries;
    while (bytes.size() - at >= 12 && binaries.size() < kKeptBinaries) {
        KeptBinary binary;
        uint64_t length = 0;
        std::memcpy(&binary.format, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 8);
        at += 12;
        if (length == 0 || length > bytes.size() - at) break;
        binary.bytes = bytes.substr(at, size_t(length));
        at += size_t(length);
        binaries.push_back(std::move(binary));
    }
    return binaries;
}

// The first kept binary of key the driver links, or 0.
GLuint LoadKeptProgram(const std::string& key) {
    for (const KeptBinary& binary : ReadKeptBinaries(key)) {
        GLuint program = glCreateProgram();
        glProgramBinary(program, GLenum(binary.format), binary.bytes.data(), GLsizei(binary.bytes.size()));
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked == GL_TRUE) return program;
        glDeleteProgram(program);
    }
    return 0;
}

// Writes the linked program's binary under key before the ones kept there
// already, whole or not at all.
void KeepProgram(GLuint program, const std::string& key) {
    if (key.empty()) return;
    const fs::path file = KeptProgramFile(key);
    if (file.empty()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    KeptBinary fresh;
    fresh.bytes.resize(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, fresh.bytes.data());
    if (written <= 0) return;
    fresh.bytes.resize(static_cast<size_t>(written));
    fresh.format = format;
    std::vector<KeptBinary> binaries{fresh};
    for (KeptBinary& old : ReadKeptBinaries(key)) {
        if (binaries.size() == kKeptBinaries) break;
        if (old.format != fresh.format || old.bytes != fresh.bytes) binaries.push_back(std::move(old));
    }
    std::error_code failed;
    fs::create_directories(file.parent_path(), failed);
    if (failed) return;
    const fs::path partial = file.string() + "." + std::to_string(getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        const uint64_t keyLength = key.size();
        out.write(kKeptMagic, sizeof kKeptMagic - 1);
        out.write(reinterpret_cast<const char*>(&keyLength), 8);
        out.write(key.data(), std::streamsize(key.size()));
        for (const KeptBinary& binary : binaries) {
            const uint64_t size = binary.bytes.size();
            out.write(reinterpret_cast<const char*>(&binary.format), 4);
            out.write(reinterpret_cast<const char*>(&size), 8);
            out.write(binary.bytes.data(), std::streamsize(size));
        }
        if (!out.flush()) {
            out.close();
            fs::remove(partial, failed);
            return;
        }
    }
    fs::rename(partial, file, failed);
    if (failed) fs::remove(partial, failed);
}

// "VS1_Material" → binding 1, "PS0_Material" → binding 4; -1 for other names.
int32_t BindingOfBlock(const char* name) {
    if ((name[0] != 'V' && name[0] != 'P') || name[1] != 'S' || name[2] < '0' || name[2] > '3' || name[3] != '_')
        return -1;
    return (name[0] == 'P' ? 4 : 0) + (name[2] - '0');
}

bool Linked(GLuint program, std::string& log) {
    return Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log);
}

}  // namespace gpu_gl

PlatGpuProgram* PlatGpu_CreateProgram(const char* vertexSource, const char* pixelSource, char* error,
                                      int32_t errorSize) {
    GpuFrame_ActNow(GpuSerial_Next());
    std::string log;
    PlatGpuProgram* result = nullptr;
    const std::string key = g_gpu.ready ? KeptProgramKey("batch", vertexSource, pixelSource) : std::string();
    GLuint kept = LoadKeptProgram(key);
    GLuint vs = g_gpu.ready && !kept ? CompileStage(GL_VERTEX_SHADER, vertexSource, log) : 0;
    GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, pixelSource, log) : 0;
    g_lastProgramFailure = kept ? 2 : !vs ? 0 : !fs ? 1 : 2;
    if (kept || (vs && fs)) {
        GLuint program = kept;
        bool linked = kept != 0;
        if (!kept) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glBindAttribLocation(program, 0, "in_Position");
            glBindAttribLocation(program, 1, "in_Colour");
            glBindAttribLocation(program, 2, "in_TexCoord");
            glBindAttribLocation(program, 3, "in_Normal");
            glBindFragDataLocation(program, 0, "out_Colour");
            glLinkProgram(program);
            linked = Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, log);
            // Kept before the bindings below: a load applies them again.
            if (linked) KeepProgram(program, key);
        }
        if (linked) {
            GLint blocks = 0;
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
            for (GLint i = 0; i < blocks; ++i) {
                char name[128] = {};
                glGetActiveUniformBlockName(program, GLuint(i), sizeof name, nullptr, name);
                int32_t binding = BindingOfBlock(name);
                if (binding >= 0) glUniformBlockBinding(program, GLuint(i), GLuint(binding));
            }
            glUseProgram(program);
            for (int stage = 0; stage < 8; ++stage) {
                char name[8];
                std::snprintf(name, sizeof name, "tex%d", stage);
                GLint location = glGetUniformLocation(program, name);
                if (location >= 0) glUniform1i(location, stage);
            }
            glUseProgram(g_gpu.bound.program ? g_gpu.bound.program->name : 0);
            result = new PlatGpuProgram;
            result->name = program;
            result->id = result->written = GpuSerial_Next();
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (error && errorSize > 0) std::snprintf(error, size_t(errorSize), "%s", log.c_str());
    return result;
}

int32_t PlatGpu_LastProgramFailure() { return g_lastProgramFailure; }

void PlatGpu_DeclareAlphaFromTexture(PlatGpuProgram* program) {
    if (program) program->alphaFromTexture = true;
}

namespace {

// The shape of a uniform type; false for types a script cannot set.
bool UniformShape(GLenum type, PlatGpuUniformKind& kind, int32_t& columns, int32_t& rows) {
    rows = 1;
    switch (type) {
        case GL_FLOAT: kind = PlatGpuUniformKind::Float, columns = 1; return true;
        case GL_FLOAT_VEC2: kind = PlatGpuUniformKind::Float, columns = 2; return true;
        case GL_FLOAT_VEC3: kind = PlatGpuUniformKind::Float, columns = 3; return true;
        case GL_FLOAT_VEC4: kind = PlatGpuUniformKind::Float, columns = 4; return true;
        case GL_INT: case GL_BOOL: kind = PlatGpuUniformKind::Int, columns = 1; return true;
        case GL_INT_VEC2: case GL_BOOL_VEC2: kind = PlatGpuUniformKind::Int, columns = 2; return true;
        case GL_INT_VEC3: case GL_BOOL_VEC3: kind = PlatGpuUniformKind::Int, columns = 3; return true;
        case GL_INT_VEC4: case GL_BOOL_VEC4: kind = PlatGpuUniformKind::Int, columns = 4; return true;
        case GL_FLOAT_MAT2: kind = PlatGpuUniformKind::Float, columns = rows = 2; return true;
        case GL_FLOAT_MAT3: kind = PlatGpuUniformKind::Float, columns = rows = 3; return true;
        case GL_FLOAT_MAT4: kind = PlatGpuUniformKind::Float, columns = rows = 4; return true;
        case GL_SAMPLER_2D: kind = PlatGpuUniformKind::Sampler, columns = 1; return true;
        default: return false;
    }
}

}  // namespace

int32_t PlatGpu_ProgramUniforms(PlatGpuProgram* program, PlatGpuUniformInfo* out, int32_t max) {
    GpuFrame_ActNow(program ? program->id : 3);
    if (!program || !g_gpu.ready) return 0;
    GLint active = 0;
    glGetProgramiv(program->name, GL_ACTIVE_UNIFORMS, &active);
    int32_t count = 0;
    for (GLint i = 0; i < active; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program->name, GLuint(i), sizeof name, nullptr, &size, &type, name);
        GLint location = glGetUniformLocation(program->name, name);
        PlatGpuUniformInfo info{};
        if (location < 0 || !UniformShape(type, info.kind, info.columns, info.rows)) continue;  // inside a block
        // Arrays are reported as "name[0]".
        char* bracket = std::strchr(name, '[');
        info.elements = bracket ? size : 0;
        if (bracket) *bracket = 0;
        std::snprintf(info.name, sizeof info.name, "%s", name);
        info.location = location;
        if (count < max) out[count] = info;
        ++count;
    }
    return count;
}

int32_t PlatGpu_ProgramAttribs(PlatGpuProgram* program, PlatGpuAttribInfo* out, int32_t max) {
    GpuFrame_ActNow(program ? program->id : 4);
    if (!program || !g_gpu.ready) return 0;
    GLint active = 0;
    glGetProgramiv(program->name, GL_ACTIVE_ATTRIBUTES, &active);
    int32_t count = 0;
    for (GLint i = 0; i < active; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program->name, GLuint(i), sizeof name, nullptr, &size, &type, name);
        GLint location = glGetAttribLocation(program->name, name);
        if (location < 0) continue;  // built-in inputs such as gl_VertexID
        if (count < max) {
            std::snprintf(out[count].name, sizeof out[count].name, "%s", name);
            out[count].location = location;
        }
        ++count;
    }
    return count;
}

void GpuExec_SetProgramUniform(PlatGpuProgram* program, int32_t location, PlatGpuUniformKind kind,
                               int32_t columns, int32_t rows, int32_t count, const void* data) {
    if (!program || !g_gpu.ready || location < 0 || count <= 0) return;
    // The same values again leave the program as it was.
    const size_t bytes = size_t(count) * size_t(columns) * size_t(rows) * 4;
    Digest d;
    d.Mix(uint64_t(kind) << 32 | uint64_t(uint32_t(columns * 16 + rows)));
    for (size_t at = 0; at < bytes; at += 4) {
        uint32_t word;
        std::memcpy(&word, static_cast<const uint8_t*>(data) + at, 4);
        d.Mix(word);
    }
    auto known = std::find_if(program->uniforms.begin(), program->uniforms.end(),
                              [&](const std::pair<int32_t, uint64_t>& u) { return u.first == location; });
    if (known == program->uniforms.end()) {
        program->uniforms.emplace_back(location, d.h);
        program->written = GpuSerial_Next();
    } else if (known->second != d.h) {
        known->second = d.h;
        program->written = GpuSerial_Next();
    }
    g_gpu.bound.program = program;
    glUseProgram(program->name);
    auto* f = static_cast<const GLfloat*>(data);
    auto* i = static_cast<const GLint*>(data);
    if (kind != PlatGpuUniformKind::Float) {
        switch (columns) {
            case 1: glUniform1iv(location, count, i); break;
            case 2: glUniform2iv(location, count, i); break;
            case 3: glUniform3iv(location, count, i); break;
            default: glUniform4iv(location, count, i); break;
        }
    } else if (rows == 4 && columns == 4) {
        glUniformMatrix4fv(location, count, GL_FALSE, f);
    } else if (rows == 3 && columns == 3) {
        glUniformMatrix3fv(location, count, GL_FALSE, f);
    } else if (rows == 2 && columns == 2) {
        glUniformMatrix2fv(location, count, GL_FALSE, f);
    } else {
        switch (columns) {
            case 1: glUniform1fv(location, count, f); break;
            case 2: glUniform2fv(location, count, f); break;
            case 3: glUniform3fv(location, count, f); break;
            default: glUniform4fv(location, count, f); break;
        }
    }
}

void PlatGpu_DestroyProgram(PlatGpuProgram* program) {
    if (!program) return;
    GpuFrame_ActNow(program->id);
    Forget(program);
    if (g_gpu.ready) glDeleteProgram(program->name);
    delete program;
}

void GpuExec_UseProgram(PlatGpuProgram* program) {
    g_gpu.bound.program = program;
    if (g_gpu.ready) glUseProgram(program ? program->name : 0);
}
