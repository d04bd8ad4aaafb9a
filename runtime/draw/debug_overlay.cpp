#include "runtime/draw/debug_overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/clipboard.h"
#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value_print.h"
#include "runtime/draw/debug_console.h"
#include "runtime/draw/debug_controls.h"
#include "runtime/draw/debug_plot.h"
#include "runtime/script/console.h"
#include "runtime/draw/debug_text.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/gfx/vertex_batch.h"
#include "platform/virtual_keys.h"
#include "runtime/input/io_state.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/run_state.h"
#include "runtime/script/variable_access.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

enum class RefKind { Variable, Indexed, Keyed, NestedIndex };

// A node names its target through a weak reference, and only that reference
// is the overlay's root: the target's own root belongs to whoever made it (a
// room roots its instances by address, and drops that root when it lets the
// instance go). A target the collector has freed reads as gone.
struct DebugRefNode {
    RefKind kind = RefKind::Variable;
    std::string name;
    CWeakRef* weak = nullptr;
    int32_t slot = -1;
    int32_t arrayIndex = kDebugRefNoIndex;
    int32_t parent = -1;  // Indexed and Keyed: the node whose value is indexed
    int32_t other = -1;   // Keyed: the key; NestedIndex: the index
};

std::vector<DebugRefNode> g_DebugRefTable;
std::vector<std::unique_ptr<DBGView>> g_views;
bool g_changed = false;

QVObjectBase* Target(const DebugRefNode& node) { return node.weak ? node.weak->m_pTarget : nullptr; }

int32_t AddNode(DebugRefNode node, QVObjectBase* target = nullptr) {
    if (target) {
        node.weak = WeakRef_Create(target);
        GCRoots_AddPermanent(node.weak);
    }
    g_DebugRefTable.push_back(std::move(node));
    return int32_t(g_DebugRefTable.size() - 1);
}

// The value of an element of a container value: an array element by number,
// a struct member by name.
bool Element(const RValue& container, const RValue& key, RValue* out) {
    if (container.Kind() == VALUE_ARRAY && container.pArray) {
        int32_t i = RValue_ToInt32(&key);
        if (i < 0 || i >= container.pArray->m_length) return false;
        *out = container.pArray->m_elements[i];
        return true;
    }
    if (container.Kind() == VALUE_STRUCT && container.pObj && key.Kind() == VALUE_STRING) {
        RValue* member = container.pObj->FindMemberByName(key.CStrOrEmpty());
        if (!member) return false;
        *out = *member;
        return true;
    }
    return false;
}

// The (target, slot, index) a node writes through, when it has one.
bool Resolve(int32_t node, QVObjectBase** target, int32_t* slot, int32_t* index) {
    if (!DebugRef_Valid(node)) return false;
    const DebugRefNode& n = g_DebugRefTable[size_t(node)];
    switch (n.kind) {
    case RefKind::Variable: *target = Target(n), *slot = n.slot, *index = n.arrayIndex; return *target != nullptr;
    case RefKind::NestedIndex: {
        RValue i;
        if (!DebugRef_Read(n.other, &i)) return false;
        *target = Target(n), *slot = n.slot, *index = RValue_ToInt32(&i);
        return *target != nullptr;
    }
    case RefKind::Indexed:
    case RefKind::Keyed: {
        if (!DebugRef_Valid(n.parent) || g_DebugRefTable[size_t(n.parent)].kind != RefKind::Variable ||
            g_DebugRefTable[size_t(n.parent)].arrayIndex != kDebugRefNoIndex)
            return false;
        int32_t i = n.arrayIndex;
        if (n.kind == RefKind::Keyed) {
            RValue key;
            if (!DebugRef_Read(n.other, &key) || key.Kind() == VALUE_STRING) return false;
            i = RValue_ToInt32(&key);
        }
        const DebugRefNode& p = g_DebugRefTable[size_t(n.parent)];
        *target = Target(p), *slot = p.slot, *index = i;
        return *target != nullptr && i >= 0;
    }
    }
    return false;
}

// The control builtins open the DebugView window (and with it the overlay).
constexpr uint32_t kDebugViewWindowBit = 0x40000100u;

// ---- Controls of the model -----------------------------------------------------------------

DBGView* LastView() {
    if (g_views.empty()) DbgOverlay_AddView("Default", true, -1, -1, 500, 400);
    return g_views.back().get();
}

DBGSection* LastSection() {
    DBGView* view = LastView();
    if (view->sections.empty()) {
        view->sections.push_back(std::make_unique<DBGSection>());
        view->sections.back()->name = "Default";
    }
    return view->sections.back().get();
}

DBGControl* AddControl(DbgControlKind kind, const char* label, int32_t node, bool nodeOptional = false) {
    if (!(nodeOptional && node == -1) && !DebugRef_Valid(node)) return nullptr;
    auto control = std::make_unique<DBGControl>();
    control->kind = kind;
    control->node = node;
    control->label = label ? label : (node >= 0 ? DebugRef_Name(node) : "");
    DBGControl* added = control.get();
    LastSection()->controls.push_back(std::move(control));
    g_changed = true;
    g_RunnerFlags.debugOverlayFlags |= kDebugViewWindowBit;
    return added;
}

// ---- Drawing ------------------------------------------------------------------------------

ImGuiContext* g_context = nullptr;
int32_t g_fontTexture = -1;
// Characters typed since the overlay last drew, for its text inputs.
std::vector<uint32_t> g_typed;

void EnsureContext() {
    if (!g_context) {
        g_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // Cut, copy and paste in the overlay's text fields use the desktop's clipboard.
        io.SetClipboardTextFn = [](void*, const char* text) { PlatClipboard_SetText(text ? text : ""); };
        io.GetClipboardTextFn = [](void*) -> const char* {
            static std::string pasted;
            pasted = PlatClipboard_GetText();
            return pasted.c_str();
        };
        // ImGui reads the editing keys by our own key codes.
        const std::pair<ImGuiKey, int> keys[] = {
            {ImGuiKey_Tab, VK_TAB},         {ImGuiKey_LeftArrow, VK_LEFT}, {ImGuiKey_RightArrow, VK_RIGHT},
            {ImGuiKey_UpArrow, VK_UP},      {ImGuiKey_DownArrow, VK_DOWN}, {ImGuiKey_PageUp, VK_PRIOR},
            {ImGuiKey_PageDown, VK_NEXT},   {ImGuiKey_Home, VK_HOME},      {ImGuiKey_End, VK_END},
            {ImGuiKey_Insert, VK_INSERT},   {ImGuiKey_Delete, VK_DELETE},  {ImGuiKey_Backspace, VK_BACK},
            {ImGuiKey_Space, VK_SPACE},     {ImGuiKey_Enter, VK_RETURN},   {ImGuiKey_Escape, VK_ESCAPE},
            {ImGuiKey_A, 'A'},              {ImGuiKey_C, 'C'},             {ImGuiKey_V, 'V'},
            {ImGuiKey_X, 'X'},              {ImGuiKey_Y, 'Y'},             {ImGuiKey_Z, 'Z'},
        };
        for (const auto& [key, code] : keys) io.KeyMap[key] = code;
    }
    ImGui::SetCurrentContext(g_context);
    // The font page is made again whenever the device lost it.
    if (g_fontTexture >= 0 && GR_Texture_Get_Native(g_fontTexture)) return;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    g_fontTexture = GR_Texture_Create_From_Data(width, height, pixels, width * height * 4, SURFACE_RGBA8UNORM);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(g_fontTexture)));
}

// The keys held and the characters typed reach ImGui before its frame. ImGui
// reads keys by our own virtual-key codes (its key map holds them), and the
// modifiers are set before any key of the frame.
void FeedKeyboard(ImGuiIO& io) {
    io.KeyCtrl = IO_KeyCheck(VK_CONTROL);
    io.KeyShift = IO_KeyCheck(VK_SHIFT);
    io.KeyAlt = IO_KeyCheck(VK_MENU);
    io.KeySuper = IO_KeyCheck(VK_LWIN) || IO_KeyCheck(VK_RWIN);
    for (int k = 0; k < 256 && k < int(IM_ARRAYSIZE(io.KeysDown)); ++k) io.KeysDown[k] = IO_KeyCheck(k);
    for (uint32_t character : g_typed) io.AddInputCharacter(character);
    g_typed.clear();
}

// The platform side of ImGui, once per frame before its new frame: display
// size and mouse in overlay units (window pixels over the scale), the
// runtime's own frame time, three mouse buttons of device 0, the keys.
void FeedPlatform(int32_t w, int32_t h) {
    ImGuiIO& io = ImGui::GetIO();
    const float scale = g_RunnerFlags.debugOverlayScale > 0.0f ? g_RunnerFlags.debugOverlayScale : 1.0f;
    io.DisplaySize = ImVec2(float(w) / scale, float(h) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    // ImGui refuses a step of zero: the first frame has none yet.
    const double step = double(g_FrameDelta) / 1000000.0;
    io.DeltaTime = step > 0.0 ? float(step) : 1.0f / 60.0f;
    io.MousePos = ImVec2(float(g_IOFrame.mouseX) / scale, float(g_IOFrame.mouseY) / scale);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = IO_DeviceButtonCheck(b + 1, 0);
    FeedKeyboard(io);
}

// ImGui's triangles into the batch, expanded from its indices (each command's
// vertex offset added), each command cut to its clip rectangle in pixels.
void RenderDrawData(ImDrawData* data, int32_t w, int32_t h) {
    const int32_t fbWidth = int32_t(data->DisplaySize.x * data->FramebufferScale.x);
    const int32_t fbHeight = int32_t(data->DisplaySize.y * data->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;
    GR_Set_Viewport(0, 0, w, h);
    DebugOverlay_Begin2D();
    const ImVec2 offset = data->DisplayPos, scale = data->FramebufferScale;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) DebugOverlay_Setup2D(w, h);
                else cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x1 = (cmd.ClipRect.x - offset.x) * scale.x, y1 = (cmd.ClipRect.y - offset.y) * scale.y;
            const float x2 = (cmd.ClipRect.z - offset.x) * scale.x, y2 = (cmd.ClipRect.w - offset.y) * scale.y;
            if (x2 <= x1 || y2 <= y1 || cmd.ElemCount == 0) continue;
            // The batch draws with the scissor set when it flushes.
            Graphics::Flush();
            GR_D3D_SetScissor(int32_t(x1), int32_t(y1), int32_t(x2 - x1), int32_t(y2 - y1));
            NativeTexture* texture = GR_Texture_Get_Native(int32_t(reinterpret_cast<intptr_t>(cmd.TextureId)));
            auto* v = static_cast<Vertex24*>(
                Graphics::AllocVerts(PRIM_TRIANGLELIST, texture, VertexKind::Textured, int32_t(cmd.ElemCount)));
            if (!v) continue;
            for (unsigned e = 0; e < cmd.ElemCount; ++e, ++v) {
                const ImDrawVert& d = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + e)])];
                *v = Vertex24{d.uv.x, d.uv.y, d.col, d.pos.x * scale.x, d.pos.y * scale.y, 0.0f};
            }
        }
    }
    DebugOverlay_End2D();
    Graphics::Flush();
    GR_D3D_SetScissor(0, 0, w, h);
}

}  // namespace

// ---- References ---------------------------------------------------------------------------

int32_t DebugRef_Create(const char* name, QVObjectBase* target, int32_t slot, int32_t arrayIndex) {
    DebugRefNode node;
    node.name = name ? name : "";
    node.slot = slot;
    node.arrayIndex = arrayIndex;
    return AddNode(std::move(node), target);
}

int32_t DebugRef_CreateGlobal(const char* name, int32_t slot, RValue* value) {
    Variable_SetValueDirect(g_GlobalObject, slot, kDebugRefNoIndex, value);
    return DebugRef_Create(name, g_GlobalObject, slot, kDebugRefNoIndex);
}

int32_t DebugRef_CreateIndexed(int32_t parent, int32_t arrayIndex) {
    DebugRefNode node;
    node.kind = RefKind::Indexed;
    node.name = DebugRef_Name(parent);
    node.parent = parent;
    node.arrayIndex = arrayIndex;
    return AddNode(std::move(node));
}

int32_t DebugRef_CreateKeyed(int32_t parent, int32_t keyNode) {
    DebugRefNode node;
    node.kind = RefKind::Keyed;
    node.name = DebugRef_Name(parent);
    node.parent = parent;
    node.other = keyNode;
    return AddNode(std::move(node));
}

int32_t DebugRef_CreateNestedIndex(const char* name, QVObjectBase* target, int32_t slot, int32_t indexNode) {
    DebugRefNode node;
    node.kind = RefKind::NestedIndex;
    node.name = name ? name : "";
    node.slot = slot;
    node.other = indexNode;
    return AddNode(std::move(node), target);
}

int32_t DebugRef_Count() { return int32_t(g_DebugRefTable.size()); }

bool DebugRef_Valid(int32_t node) { return node >= 0 && node < DebugRef_Count(); }

const char* DebugRef_Name(int32_t node) {
    return DebugRef_Valid(node) ? g_DebugRefTable[size_t(node)].name.c_str() : "";
}

bool DebugRef_Read(int32_t node, RValue* out) {
    if (!DebugRef_Valid(node)) return false;
    // References may chain; a cycle cannot be made (a node only names older
    // ones), so the recursion ends.
    const DebugRefNode& n = g_DebugRefTable[size_t(node)];
    switch (n.kind) {
    case RefKind::Variable:
        return Target(n) && Variable_GetValueDirect(Target(n), n.slot, n.arrayIndex, out, false, false);
    case RefKind::NestedIndex: {
        QVObjectBase* target;
        int32_t slot, index;
        return Resolve(node, &target, &slot, &index) && Variable_GetValueDirect(target, slot, index, out, false, false);
    }
    case RefKind::Indexed:
    case RefKind::Keyed: {
        RValue container, key;
        if (!DebugRef_Read(n.parent, &container)) return false;
        if (n.kind == RefKind::Indexed) key = RValue(double(n.arrayIndex));
        else if (!DebugRef_Read(n.other, &key)) return false;
        return Element(container, key, out);
    }
    }
    return false;
}

bool DebugRef_Write(int32_t node, RValue* value) {
    QVObjectBase* target;
    int32_t slot, index;
    return Resolve(node, &target, &slot, &index) && Variable_SetValueDirect(target, slot, index, value);
}

void DbgOverlay_ResetWindows();

// ---- The overlay's model ---------------------------------------------------------------------

DBGView* DbgOverlay_AddView(const char* title, bool visible, float x, float y, float width, float height) {
    auto view = std::make_unique<DBGView>();
    view->title = title ? title : "";
    view->visible = visible;
    view->x = x, view->y = y, view->width = width, view->height = height;
    g_views.push_back(std::move(view));
    g_changed = true;
    g_RunnerFlags.debugOverlayFlags |= kDebugViewWindowBit;
    return g_views.back().get();
}

DBGSection* DbgOverlay_AddSection(const char* name) {
    DBGView* view = LastView();
    auto section = std::make_unique<DBGSection>();
    section->name = name ? name : "";
    view->sections.push_back(std::move(section));
    g_changed = true;
    g_RunnerFlags.debugOverlayFlags |= kDebugViewWindowBit;
    return view->sections.back().get();
}

void DbgOverlay_DeleteView(void* view) {
    auto it = std::find_if(g_views.begin(), g_views.end(), [&](const auto& v) { return v.get() == view; });
    if (it == g_views.end()) return;
    g_views.erase(it);
    g_changed = true;
}

void DbgOverlay_DeleteSection(void* section) {
    for (auto& view : g_views) {
        auto& sections = view->sections;
        auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.get() == section; });
        if (it == sections.end()) continue;
        sections.erase(it);
        g_changed = true;
        return;
    }
}

void DbgOverlay_AddButton(const char* label, int32_t node, float width, float height) {
    if (DBGControl* c = AddControl(DbgControlKind::Button, label, node)) c->width = width, c->height = height;
}
void DbgOverlay_AddCheckBox(const char* label, int32_t node) { AddControl(DbgControlKind::CheckBox, label, node); }
void DbgOverlay_AddColour(const char* label, int32_t node) { AddControl(DbgControlKind::Colour, label, node); }
void DbgOverlay_AddWatch(const char* label, int32_t node) { AddControl(DbgControlKind::Watch, label, node); }
void DbgOverlay_AddTextInput(const char* label, int32_t node) { AddControl(DbgControlKind::TextInput, label, node); }

void DbgOverlay_AddSlider(const char* label, int32_t node, double minimum, double maximum) {
    if (DBGControl* c = AddControl(DbgControlKind::Slider, label, node)) c->minimum = minimum, c->maximum = maximum;
}

void DbgOverlay_AddSliderInt(const char* label, int32_t node, int32_t minimum, int32_t maximum) {
    if (DBGControl* c = AddControl(DbgControlKind::SliderInt, label, node)) c->minimum = minimum, c->maximum = maximum;
}

void DbgOverlay_AddSprite(const char* label, int32_t spriteNode, int32_t frameNode) {
    if (!DebugRef_Valid(frameNode)) return;
    if (DBGControl* c = AddControl(DbgControlKind::Sprite, label, spriteNode)) c->frameNode = frameNode;
}

void DbgOverlay_AddText(const char* text, int32_t node) {
    if (node < -1) return;
    AddControl(DbgControlKind::Text, text, node, true);
}

void DbgOverlay_AddDropDown(const char* label, int32_t node, std::vector<std::string> names,
                            std::vector<RValue> values) {
    DBGControl* c = AddControl(DbgControlKind::DropDown, label, node);
    if (!c) return;
    names.resize(values.size());
    c->names = std::move(names);
    c->values = std::move(values);
}

// A text of comma-separated items, each a label optionally followed by a
// colon and a whole number; an item without one takes the number after the
// previous item's (the first 0). Only the first colon of an item counts.
void DbgOverlay_AddDropDownSpec(const char* label, int32_t node, const char* specification) {
    std::vector<std::string> names;
    std::vector<RValue> values;
    const std::string spec = specification ? specification : "";
    int64_t number = -1;
    size_t start = 0;
    for (;;) {
        const size_t end = spec.find(',', start);
        const std::string entry = spec.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = entry.find(':');
        names.push_back(entry.substr(0, colon));
        number = colon == std::string::npos ? number + 1 : std::strtoll(entry.c_str() + colon + 1, nullptr, 10);
        values.push_back(RValue(double(number)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    DBGControl* c = AddControl(DbgControlKind::DropDown, label, node);
    if (!c) return;
    c->names = std::move(names);
    c->values = std::move(values);
    c->numbered = true;
    c->specification = spec;
}

void DbgOverlay_AddSameLine() {
    AddControl(DbgControlKind::SameLine, "", -1, true);
}

const std::vector<std::unique_ptr<DBGView>>& DbgOverlay_Views() { return g_views; }

bool DbgOverlay_Changed() { return g_changed; }

void DbgOverlay_Reset() {
    DbgOverlay_ResetWindows();
    // ImGui's own memory of the windows (places, sizes, focus) goes with the
    // game, and so does the font page made for it.
    if (g_context) {
        ImGui::DestroyContext(g_context);
        g_context = nullptr;
    }
    if (g_fontTexture >= 0 && GR_Texture_Get_Native(g_fontTexture)) GR_Texture_Free(g_fontTexture);
    g_fontTexture = -1;
    g_typed.clear();
    DbgControls_TakePressed();
    g_views.clear();
    for (DebugRefNode& node : g_DebugRefTable)
        if (node.weak) GCRoots_RemovePermanent(node.weak);
    g_DebugRefTable.clear();
    g_changed = false;
}

void DbgOverlay_Character(uint32_t character) {
    // Only while the overlay shows; a bound keeps a long hidden stretch from piling up.
    if (g_RunnerFlags.debugOverlayFlags == 0 || g_typed.size() >= 256) return;
    g_typed.push_back(character);
}

namespace {

constexpr uint32_t kAudioWindow = 0x10, kAudioSyncGroup = 0x20;

ImU32 ImColour(uint32_t bgr) {
    return IM_COL32(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, 255);
}

// The audio window: the mixer's last block as a plot of its channels and
// the table of sources. The plot's range only ever widens, from the first
// sample on.
float g_sampleMin = FLT_MAX, g_sampleMax = FLT_MIN;

constexpr uint32_t kChannelColours[] = {0xffb0724cu, 0xff5284ddu, 0xff68a855u, 0xff524ec4u,
                                         0xffb37281u, 0xff526493u, 0xffc289dau, 0xff8c8c8cu};

void DrawMixedOutput() {
    std::vector<float> samples;
    int32_t channels = 0;
    if (!g_DbgOverlayAudioServices.mixedOutput(samples, channels) || channels <= 0) return;
    const int32_t frames = int32_t(samples.size()) / channels;
    if (frames < 2 || !ImGui::CollapsingHeader("mix0", ImGuiTreeNodeFlags_DefaultOpen)) return;
    std::vector<ScrollingBuffer> lines;
    lines.resize(size_t(channels));
    std::vector<std::string> labels;
    std::vector<DebugPlotLine> plotted;
    for (int32_t c = 0; c < channels; ++c) {
        ScrollingBuffer& line = lines[size_t(c)];
        line.maxSize = frames;
        line.points.reserve(size_t(frames));
        for (int32_t i = 0; i < frames; ++i) {
            const float v = samples[size_t(i) * size_t(channels) + size_t(c)];
            g_sampleMin = std::min(g_sampleMin, v);
            g_sampleMax = std::max(g_sampleMax, v);
            line.AddPoint(float(i), v);
        }
        labels.push_back("ch" + std::to_string(c));
    }
    for (int32_t c = 0; c < channels; ++c)
        plotted.push_back({labels[size_t(c)].c_str(), &lines[size_t(c)],
                           kChannelColours[size_t(c) % std::size(kChannelColours)]});
    // A range that has not opened yet (one value so far) shows around it.
    float low = g_sampleMin, high = g_sampleMax;
    if (!(high > low)) low -= 1.0f, high += 1.0f;
    DebugPlot_Draw("##mix0", -1, 200, DebugPlotRange{0.0f, float(frames - 1), low, high},
                   ImGui::GetColorU32(ImGuiCol_FrameBg), plotted.data(), int32_t(plotted.size()));
}

void DrawSourceTable() {
    const std::vector<std::vector<std::string>> table = DbgOverlay_AudioTable();
    if (!ImGui::BeginTable("##AudioTable", 8)) return;
    for (int i = 0; i < 5; ++i) ImGui::TableSetupColumn(table[0][size_t(i)].c_str(), ImGuiTableColumnFlags_WidthFixed, 50);
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("pos", ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn("");
    ImGui::TableHeadersRow();
    const std::vector<DbgOverlaySourceRow> rows = g_DbgOverlayAudioServices.sourceRows();
    size_t row = 1;
    for (const DbgOverlaySourceRow& source : rows) {
        if (source.state < 1 || source.state > 3 || row >= table.size()) continue;
        const ImVec4 colour = source.state == 1   ? ImVec4(1, 1, 1, 1)
                              : source.state == 2 ? ImVec4(1, 1, 0, 1)
                                                  : ImVec4(1, 0, 0, 1);
        ImGui::TableNextRow();
        for (const std::string& cell : table[row]) {
            ImGui::TableNextColumn();
            ImGui::TextColored(colour, "%s", cell.c_str());
        }
        ++row;
    }
    ImGui::EndTable();
}

void DrawAudioWindow() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::SetNextWindowBgAlpha(g_RunnerFlags.debugOverlayAlpha);
    if (ImGui::Begin("Audio")) {
        ImGui::BeginChild("##Audio");
        DrawMixedOutput();
        DrawSourceTable();
        ImGui::EndChild();
    }
    ImGui::End();
}

// The sync-group lines straight over the frame, each text with a one-pixel
// black outline, bars 100 pixels wide and 105 apart.
void DrawSyncGroupLines() {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const float left = 16.0f, lineHeight = ImGui::GetTextLineHeight() + 2.0f;
    float y = 16.0f;
    for (const DbgOverlayLine& line : g_DbgOverlayAudioServices.syncGroupLines()) {
        if (line.text.empty()) {
            for (int32_t i = 0; i < line.bars; ++i) {
                const float x = left + 105.0f * float(i);
                draw->AddRectFilled(ImVec2(x, y), ImVec2(x + 100.0f, y + lineHeight - 2.0f), IM_COL32(255, 255, 255, 255));
                if (i == 0) {
                    const float marker = x + 100.0f * std::clamp(line.fill, 0.0f, 1.0f);
                    draw->AddRectFilled(ImVec2(marker, y), ImVec2(marker + 2.0f, y + lineHeight - 2.0f),
                                        IM_COL32(255, 0, 0, 255));
                }
            }
        } else {
            const char* text = line.text.c_str();
            for (const ImVec2 offset : {ImVec2(-1, 0), ImVec2(1, 0), ImVec2(0, -1), ImVec2(0, 1)})
                draw->AddText(ImVec2(left + offset.x, y + offset.y), IM_COL32(0, 0, 0, 255), text);
            draw->AddText(ImVec2(left, y), ImColour(line.colour), text);
        }
        y += lineHeight;
    }
}

// The debug text pass's lines: white text with a black outline in the
// debug font, so they read over any room.
void OverlayText(float x, float y, const char* text) {
    Debug_DrawTextOutlined(x, y, 0xFF000000u, 0xFFFFFFFFu, "%s", text);
}

int32_t OverlayTextWidth(const char* text, int32_t maximum) {
    return DebugText_Width(text, maximum);
}


}  // namespace

DbgOverlayAudioServices g_DbgOverlayAudioServices;
static const bool g_audioServicesListed =
    (ServiceCensus_Add("DbgOverlayAudioServices", g_DbgOverlayAudioServices), true);

std::vector<std::vector<std::string>> DbgOverlay_AudioTable() {
    std::vector<std::vector<std::string>> table{
        {"source", "buffer", "numProcessed", "numQueued", "gain", "name", "pos", ""}};
    for (const DbgOverlaySourceRow& s : g_DbgOverlayAudioServices.sourceRows()) {
        if (s.state < 1 || s.state > 3) continue;
        char name[256], position[16];
        std::snprintf(name, sizeof name, "%-10s", s.name.c_str());
        std::snprintf(position, sizeof position, "%08x", uint32_t(s.position));
        table.push_back({std::to_string(s.source), std::to_string(s.buffer), std::to_string(s.processed),
                         std::to_string(s.queued), std::to_string(s.gain), name, position, ""});
    }
    return table;
}

std::vector<std::string> DbgOverlay_AudioTexts() {
    std::vector<std::string> texts;
    const uint32_t flags = g_DbgOverlayAudioServices.flags();
    if (flags & kAudioWindow) texts = g_DbgOverlayAudioServices.windowRows();
    if (flags & kAudioSyncGroup)
        for (const DbgOverlayLine& line : g_DbgOverlayAudioServices.syncGroupLines()) {
            char bars[64];
            std::snprintf(bars, sizeof bars, "[bars %d fill %.2f]", int(line.bars), double(line.fill));
            texts.push_back(line.text.empty() ? std::string(bars) : line.text);
        }
    return texts;
}

namespace {

// ---- The overlay's built-in windows ---------------------------------------------------------
//
// Each window owns one bit of the mask (with the open bit 0x40000000): the
// frame reads its open state from the mask before drawing and writes it back
// after, so the menu, the close buttons and the builtins act on one mask.

constexpr uint32_t kFpsBit = 0x40000002u, kLogBit = 0x40000004u, kAudioBit = 0x40000010u,
                   kDebugViewBit = 0x40000100u;

struct KXDebugWindowBase {
    KXDebugWindowBase(const char* name, uint32_t bit) : name(name), bit(bit) {}
    virtual ~KXDebugWindowBase() = default;
    virtual void SyncOpen() {
        if (bit) open = (bit & g_RunnerFlags.debugOverlayFlags & ~kOverlayOpen) != 0;
    }
    virtual void PreDraw() {
        ImGui::SetNextWindowCollapsed((bit & g_RunnerFlags.debugOverlayWindowFlags & ~kOverlayOpen) != 0,
                                      ImGuiCond_Always);
        ImGui::SetNextWindowBgAlpha(g_RunnerFlags.debugOverlayAlpha);
    }
    virtual void Draw() = 0;
    virtual void AfterDraw() {}
    void StoreCollapsed() {
        uint32_t& collapsed = g_RunnerFlags.debugOverlayWindowFlags;
        if (ImGui::IsWindowCollapsed()) collapsed |= bit;
        else collapsed &= ~(bit & ~kOverlayOpen);
    }
    virtual void WriteBackOpen() {
        if (!bit) return;
        if (open) g_RunnerFlags.debugOverlayFlags |= bit;
        else g_RunnerFlags.debugOverlayFlags &= ~(bit & ~kOverlayOpen);
    }
    static constexpr uint32_t kOverlayOpen = 0x40000000u;
    std::string name;
    bool open = false;
    uint32_t bit;
};

// Frame rate, the batch counters, a bar of the last frame's timed sections
// over one fifteenth of a second drawn over the title line, and a scrolling
// plot of the frame's time and of its sections' times, stacked.
struct KXFPSWindow final : KXDebugWindowBase {
    KXFPSWindow() : KXDebugWindowBase("FPS", kFpsBit) {}
    // While counting down no window begins, so nothing is set for the next one.
    void PreDraw() override {
        if (countdown == 0) KXDebugWindowBase::PreDraw();
    }
    void Draw() override {
        // The first five frames it is open give the frame measure time to settle.
        if (countdown > 0) {
            --countdown;
            return;
        }
        // The frame being drawn is still open: the window shows the last whole one.
        int32_t count = 0;
        const TimedSection* sections = DbgTiming_LastFrame(&count);
        AddPoints(sections, count);
        ImGui::SetNextWindowSize(ImVec2(0.8f * float(Display_GetWindowWidth()) / std::max(g_RunnerFlags.debugOverlayScale, 0.01f), -1),
                                 ImGuiCond_FirstUseEver);
        char title[256];
        std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", int(g_FrameTextureSwaps),
                      int(g_FrameVertexBatches), int(DbgTiming_FrameRate()), name.c_str());
        ImGui::Begin(title, &open);
        DrawTimingBar(title, sections, count);
        if (!ImGui::IsWindowCollapsed()) DrawPlot(sections, count);
        StoreCollapsed();
        ImGui::End();
    }
    // One point per buffer: the frame's time, then the sections' times
    // summed from the first, so buffer k is the stack of sections 1 to k.
    void AddPoints(const TimedSection* sections, int32_t count) {
        if (int32_t(buffers.size()) != count) buffers.assign(size_t(count), ScrollingBuffer{});
        if (count == 0) return;
        elapsed += ImGui::GetIO().DeltaTime;
        buffers[0].AddPoint(elapsed, float(double(sections[0].end - sections[0].start) / 1000000.0));
        double sum = 0.0;
        for (int32_t k = 1; k < count; ++k) {
            sum += double(sections[k].end - sections[k].start) / 1000000.0;
            buffers[size_t(k)].AddPoint(elapsed, float(sum));
        }
        // The scale only grows, to the power of ten above the sections' sum,
        // and a frame of a thirtieth of a second or more does not move it.
        if (count > 1 && sum < 1.0 / 30.0 && sum > 0.0) {
            const float candidate = std::pow(10.0f, std::ceil(std::log10(float(sum))));
            if (candidate > yMaximum) yMaximum = candidate;
        }
    }
    void DrawPlot(const TimedSection* sections, int32_t count) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked);
        ImGui::SameLine();
        ImGui::TextUnformatted("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &history, 1.0f, 30.0f, "%.1f s");
        ImGui::EndGroup();
        std::vector<DebugPlotLine> lines;
        if (stacked)
            for (int32_t k = 1; k < count; ++k)
                lines.push_back({sections[k].name, &buffers[size_t(k)], sections[k].colour});
        if (count > 0) lines.push_back({"FrameTime", &buffers[0], kDebugPlotFirstColour});
        // Until a frame has set the scale, a tenth of a second (the scale a
        // frame of a thirtieth of a second or more would have given).
        const float top = yMaximum > 0.0f ? yMaximum : 0.1f;
        const float alpha = std::clamp(g_RunnerFlags.debugOverlayAlpha, 0.0f, 1.0f);
        DebugPlot_Draw("##Scrolling", -1, 200, DebugPlotRange{elapsed - history, elapsed, 0.0f, top},
                       ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, alpha)), lines.data(), int32_t(lines.size()));
    }
    static void DrawTimingBar(const char* title, const TimedSection* sections, int32_t count) {
        if (count < 1) return;
        const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        const float textWidth = ImGui::CalcTextSize(title, nullptr, false).x;
        const float left = std::trunc((std::trunc(textWidth) + 50.0f) / 50.0f) * 50.0f;
        const float width = std::trunc(size.x - 50.0f - left);
        if (width <= 0) return;
        const float x0 = std::trunc(position.x + left);
        const float y0 = position.y + ImGui::GetStyle().FramePadding.y;
        const float y1 = y0 + std::trunc(ImGui::GetTextLineHeight());
        const int64_t origin = sections[0].start;
        constexpr float kSpan = 66666.664f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRect(position, ImVec2(position.x + size.x, position.y + size.y), false);
        for (int32_t k = 1; k < count; ++k)
            draw->AddRectFilled(ImVec2(x0 + float(sections[k].start - origin) / kSpan * width, y0),
                                ImVec2(x0 + float(sections[k].end - origin) / kSpan * width, y1), sections[k].colour);
        for (int i = 0; i <= 4; ++i) {
            const float x = x0 + float(i * (int32_t(width) / 4));
            draw->AddLine(ImVec2(x, y0), ImVec2(x, y1), IM_COL32(255, 255, 255, 255), 1.0f);
        }
        draw->PopClipRect();
    }
    int countdown = 5;
    std::vector<ScrollingBuffer> buffers;
    float yMaximum = 0.0f;
    float elapsed = 0.0f;
    float history = 10.0f;
    bool stacked = false;
};

// The console output since the last clear, kept to the last 10240
// characters by whole lines. Console lines may come from any thread.
std::mutex g_logLock;
std::string g_DebugLogText;

struct KXLogWindow final : KXDebugWindowBase {
    KXLogWindow() : KXDebugWindowBase("Log", kLogBit) {}
    void Draw() override {
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
        const bool shown = ImGui::Begin("console", &open);
        if (shown) DrawConsole();
        StoreCollapsed();
        consoleFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
        ImGui::End();
        if (shown && popupOpen) DrawPopup();
    }
    void DrawConsole() {
        const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("scrolling", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
        {
            std::lock_guard<std::mutex> hold(g_logLock);
            ImGui::TextUnformatted(g_DebugLogText.c_str(), g_DebugLogText.c_str() + g_DebugLogText.size());
        }
        if (scrollToBottom) ImGui::SetScrollHereY(1.0f), scrollToBottom = false;
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || reclaimFocus) {
            ImGui::SetKeyboardFocusHere();
            reclaimFocus = false;
        }
        ImGui::PushItemWidth(-12.0f * ImGui::GetStyle().ItemSpacing.x);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                    ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
        if (popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        if (ImGui::InputText("##Console", line, sizeof line, flags, Callback, this)) {
            if (popupOpen) chosen = selected;
            else Run();
        }
        ImGui::PopItemWidth();
        // A chosen name is put in by the line's next callback: the line keeps the keyboard.
        if (chosen >= 0) ImGui::SetKeyboardFocusHere(-1);
        const ImVec2 lineMin = ImGui::GetItemRectMin(), lineMax = ImGui::GetItemRectMax();
        popupAt = ImVec2(lineMin.x, lineMax.y);
        popupSize = ImVec2(lineMax.x - lineMin.x - 60.0f, 4.0f * ImGui::GetFrameHeightWithSpacing());
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(0)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
                ClosePopup();
                line[0] = 0;
            }
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::SameLine();
        if (ImGui::Button("Clear")) {
            std::lock_guard<std::mutex> hold(g_logLock);
            g_DebugLogText.clear();
        }
        // The whole log goes on the clipboard (capturing the window's output
        // from here on would catch nothing: the button is its last item).
        ImGui::SameLine();
        if (ImGui::Button("Copy")) {
            std::lock_guard<std::mutex> hold(g_logLock);
            PlatClipboard_SetText(g_DebugLogText);
        }
    }
    // The names the word before the cursor completes to, under the line; a
    // click chooses one, as Enter chooses the selected one.
    void DrawPopup() {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::SetNextWindowPos(popupAt, ImGuiCond_Always);
        ImGui::SetNextWindowSize(popupSize, ImGuiCond_Always);
        // It never takes the keyboard from the line, not even as it appears.
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNavInputs |
                                       ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoFocusOnAppearing;
        ImGui::Begin("input_popup", nullptr, flags);
        ImGui::PushAllowKeyboardFocus(false);
        for (int i = 0; i < int(completions.size()); ++i) {
            const bool isSelected = i == selected;
            if (isSelected) {
                ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
                if (scrollToSelection) ImGui::SetScrollHereY(0.5f), scrollToSelection = false;
            }
            ImGui::PushID(i);
            if (ImGui::Selectable(completions[size_t(i)], isSelected)) chosen = i;
            ImGui::PopID();
            if (isSelected) ImGui::PopStyleColor();
        }
        const bool popupFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
        ImGui::PopAllowKeyboardFocus();
        ImGui::End();
        ImGui::PopStyleVar();
        if (!consoleFocused && !popupFocused) ClosePopup();
    }
    void ClosePopup() {
        popupOpen = false;
        chosen = selected = -1;
        // A new word completes afresh, whatever its length.
        lastWordLength = -1;
    }
    // Enter: the line is echoed after ">" and run; an empty one only clears.
    void Run() {
        const std::vector<std::string> words = DebugConsole_SplitLine(line);
        if (!words.empty()) {
            history.push_back(line);
            g_pDebugConsole->Output(">%s\n", line);
            DebugConsole_Execute(words);
        }
        line[0] = 0;
        scrollToBottom = true;
        reclaimFocus = true;
        cursor = -1;
        ClosePopup();
    }
    // The word the cursor ends: back from the cursor to the line's start or
    // to a white space, which is no part of it.
    static int WordStart(const ImGuiInputTextCallbackData* data) {
        int start = data->CursorPos;
        while (start > 0 && !std::isspace(static_cast<unsigned char>(data->Buf[start - 1]))) --start;
        return start;
    }
    // The list is made again only when the word's length changes.
    void UpdateCompletions(ImGuiInputTextCallbackData* data) {
        const int start = WordStart(data);
        const int length = data->CursorPos - start;
        if (length < 2 || length == lastWordLength) return;
        lastWordLength = length;
        completions = DebugConsole_FindCompletions(std::string(data->Buf + start, size_t(length)));
        if (completions.empty()) return;
        popupOpen = true;
        selected = 0;
        reclaimFocus = true;
    }
    static int Callback(ImGuiInputTextCallbackData* data) {
        auto* self = static_cast<KXLogWindow*>(data->UserData);
        switch (data->EventFlag) {
        case ImGuiInputTextFlags_CallbackCompletion: self->UpdateCompletions(data); break;
        case ImGuiInputTextFlags_CallbackHistory: self->History(data); break;
        case ImGuiInputTextFlags_CallbackAlways:
            if (!self->popupOpen) break;
            if (self->chosen < 0) {
                self->UpdateCompletions(data);
                break;
            }
            if (self->chosen < int(self->completions.size())) {
                const int start = WordStart(data);
                data->DeleteChars(start, data->CursorPos - start);
                data->InsertChars(start, self->completions[size_t(self->chosen)]);
                data->SelectionStart = data->SelectionEnd = data->CursorPos;
            }
            self->ClosePopup();
            break;
        default: break;
        }
        return 0;
    }
    // Up and Down: through the names while they show, wrapping at either
    // end; otherwise through the lines run so far, the whole line replaced.
    void History(ImGuiInputTextCallbackData* data) {
        const bool up = data->EventKey == ImGuiKey_UpArrow;
        if (popupOpen) {
            const int count = int(completions.size());
            if (count == 0) return;
            int next = up ? (selected - 1 < 0 ? count - 1 : selected - 1) : selected + 1;
            selected = std::abs(next) % count;
            scrollToSelection = true;
            return;
        }
        const int count = int(history.size());
        if (count == 0) return;
        if (cursor < 0) cursor = count - 1;
        else if (up) cursor = cursor > 0 ? cursor - 1 : count - 1;
        else cursor = cursor + 1 < count ? cursor + 1 : 0;
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, history[size_t(cursor)].c_str());
    }
    bool scrollToBottom = true;
    bool reclaimFocus = true;
    char line[1024] = {};
    std::vector<std::string> history;
    int cursor = -1;
    // The completion popup: the names (the runtime's own texts), which one
    // the arrows select and which one Enter or a click chose.
    std::vector<const char*> completions;
    bool popupOpen = false;
    bool scrollToSelection = false;
    int selected = -1, chosen = -1, lastWordLength = -1;
    bool consoleFocused = false;
    ImVec2 popupAt, popupSize;
};

struct KXAudioWindow final : KXDebugWindowBase {
    KXAudioWindow() : KXDebugWindowBase("Audio", kAudioBit) {}
    void Draw() override {}
};

// The host of the script-defined views: each visible view is a window of its own.
struct KXDebugViewControl final : KXDebugWindowBase {
    KXDebugViewControl() : KXDebugWindowBase("DebugView", kDebugViewBit) {}
    void PreDraw() override {}
    void Draw() override;
};

KXFPSWindow g_fpsWindow;
KXLogWindow g_logWindow;
KXAudioWindow g_audioWindow;
KXDebugViewControl g_debugViewWindow;
KXDebugWindowBase* const g_windows[] = {&g_fpsWindow, &g_logWindow, &g_audioWindow, &g_debugViewWindow};

}  // namespace

// Each run starts its windows afresh: closed, the FPS window's countdown full.
void DbgOverlay_ResetWindows() {
    g_fpsWindow = KXFPSWindow{};
    for (KXDebugWindowBase* window : g_windows) window->open = false;
}

namespace {

void KXDebugViewControl::Draw() {
    for (auto& view : g_views) DbgControls_DrawView(*view);
}

void DrawMenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        for (KXDebugWindowBase* window : g_windows)
            if (ImGui::MenuItem(window->name.c_str(), nullptr, window->open)) window->open = !window->open;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        for (auto& view : g_views)
            if (ImGui::MenuItem(view->title.c_str(), nullptr, view->visible)) view->visible = !view->visible;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        if (ImGui::BeginMenu("Scale")) {
            if (ImGui::MenuItem("x0.5", nullptr, g_RunnerFlags.debugOverlayScale <= 0.5f)) g_RunnerFlags.debugOverlayScale = 0.5f;
            for (int k = 1; k <= 4; ++k) {
                const std::string label = "x" + std::to_string(k);
                if (ImGui::MenuItem(label.c_str(), nullptr, g_RunnerFlags.debugOverlayScale == float(k))) g_RunnerFlags.debugOverlayScale = float(k);
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            if (ImGui::MenuItem("0.5", nullptr, g_RunnerFlags.debugOverlayAlpha <= 0.5f)) g_RunnerFlags.debugOverlayAlpha = 0.5f;
            if (ImGui::MenuItem("0.8", nullptr, g_RunnerFlags.debugOverlayAlpha == 0.8f)) g_RunnerFlags.debugOverlayAlpha = 0.8f;
            if (ImGui::MenuItem("1.0", nullptr, g_RunnerFlags.debugOverlayAlpha == 1.0f)) g_RunnerFlags.debugOverlayAlpha = 1.0f;
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::SameLine(ImGui::GetWindowWidth() - 400.0f);
    ImGui::TextUnformatted(g_DbgOverlayTitle().c_str());
    ImGui::EndMainMenuBar();
}

}  // namespace

std::string (*g_DbgOverlayTitle)() = [] { return std::string("Tessaron v1.0.0.0"); };

void DebugOverlay_LogHook(const char* line) {
    if (!line) return;
    constexpr size_t kKept = 10240;
    std::lock_guard<std::mutex> hold(g_logLock);
    std::string& text = g_DebugLogText;
    text += line;
    if (text.size() <= kKept) return;
    // The first line that begins after the excess; a text with none stays whole.
    const size_t excess = text.size() - kKept;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        const char next = at + 1 < text.size() ? text[at + 1] : 0;
        at += (next != c && (next == '\r' || next == '\n')) ? 2 : 1;
        if (at >= excess) {
            if (at < text.size()) text.erase(0, at);
            return;
        }
    }
}

std::string DebugOverlay_LogText() {
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_DebugLogText;
}

void DebugOverlay_ClearLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_DebugLogText.clear();
}

namespace {
bool g_drawing = false;
}  // namespace

bool DbgOverlay_IsDrawing() {
    return g_drawing;
}

void DbgOverlay_Draw() {
    struct Drawing {
        Drawing() { g_drawing = true; }
        ~Drawing() { g_drawing = false; }
    } drawing;
    const uint32_t mask = g_RunnerFlags.debugOverlayFlags;
    const uint32_t audio = g_DbgOverlayAudioServices.flags() & (kAudioWindow | kAudioSyncGroup);
    // texturegroup_set_mode's debug switch shows the groups and their states.
    const bool textureGroups = TextureLoadManager::g_Debug;
    if (!mask && !audio && !textureGroups) return;
    const int32_t w = Display_GetWindowWidth(), h = Display_GetWindowHeight();
    if (w <= 0 || h <= 0) return;
    EnsureContext();
    FeedPlatform(w, h);
    ImGui::NewFrame();
    if (audio & kAudioWindow) DrawAudioWindow();
    if (audio & kAudioSyncGroup) DrawSyncGroupLines();
    if (mask) {
        for (KXDebugWindowBase* window : g_windows) window->SyncOpen();
        DrawMenuBar();
        for (KXDebugWindowBase* window : g_windows) {
            if (!window->open) continue;
            window->PreDraw();
            window->Draw();
            window->AfterDraw();
        }
    }
    ImGui::Render();
    RenderDrawData(ImGui::GetDrawData(), w, h);
    if (mask)
        for (KXDebugWindowBase* window : g_windows) window->WriteBackOpen();
    if (textureGroups) {
        GR_Set_Viewport(0, 0, w, h);
        DebugOverlay_Begin2D();
        TextureGroup_Draw_Info(OverlayText, OverlayTextWidth, g_DebugTextLineHeight);
        DebugOverlay_End2D();
    }
    g_changed = false;
    // No script runs while the overlay draws: a pressed button's function is
    // queued, and the next frame's asynchronous pass calls it with 0.
    for (int32_t node : DbgControls_TakePressed()) {
        RValue callable;
        if (DebugRef_Read(node, &callable) && RValue_IsFunction(&callable))
            Async_QueueDeferredCall(callable, RValue(0.0));
    }
}
