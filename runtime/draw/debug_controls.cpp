// Drawing the script-defined views: a view is a window of collapsible
// sections; a section lays its controls out as label and widget in two
// columns (buttons, texts and same-line markers across both) and copies or
// pastes the values of its controls as one JSON object on the clipboard.
//
// Nothing here may raise: drawing runs inside ImGui's frame. A reference that
// cannot be read leaves its widget disabled with a default value, and a
// pressed button's function is only noted, to be queued once the frame is done.
#include "runtime/draw/debug_controls.h"

#include <imgui.h>
#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/clipboard.h"
#include "runtime/core/compare.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/value_print.h"
#include "runtime/gfx/texture.h"
#include "runtime/lib/ds_json.h"
#include "runtime/script/struct_json.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"

namespace {

std::vector<int32_t> g_pressed;

bool FullWidth(DbgControlKind kind) {
    return kind == DbgControlKind::Button || kind == DbgControlKind::Text || kind == DbgControlKind::SameLine;
}

std::string ValueText(int32_t node) {
    RValue value;
    if (!DebugRef_Read(node, &value)) return "Unable to evaluate";
    return RValue_ToText(&value);
}

void Write(int32_t node, RValue value) { DebugRef_Write(node, &value); }

// A whole number the reference holds, or a sprite reference's index; -1 for
// anything else.
int32_t ReadIndex(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return std::isfinite(value.val) && std::fabs(value.val) < 2147483647.0 ? int32_t(value.val) : -1;
    case VALUE_INT32:
    case VALUE_INT64:
        return value.v64 >= INT32_MIN && value.v64 <= INT32_MAX ? int32_t(value.v64) : -1;
    case VALUE_REF:
        return uint32_t(uint64_t(value.v64) >> 32) == uint32_t(REFTYPE_SPRITE) ? int32_t(uint32_t(value.v64)) : -1;
    default:
        return -1;
    }
}

// A number the reference holds, 0 when it cannot be read or is no number.
double ReadNumber(const RValue& value) {
    double number = 0.0;
    switch (value.Kind()) {
    case VALUE_NUMBER:
    case VALUE_BOOL: return value.val;
    case VALUE_INT32:
    case VALUE_INT64: return double(value.v64);
    case VALUE_STRING: return Text_ToReal(value.CStrOrEmpty(), &number) ? number : 0.0;
    default: return 0.0;
    }
}

// The widgets' own labels are hidden: the label shows in the first column.
constexpr const char* kHidden = "##value";

// One frame of a sprite: a line naming it, then the frame as it stands on
// its texture page, placed inside the sprite's full frame so that a trimmed
// border stays where it belongs, shrunk (never grown) to the width the
// column has left. Sprites without page images keep only their line.
void DrawSprite(const RValue& spriteValue, const RValue& frameValue) {
    const int32_t index = ReadIndex(spriteValue);
    CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (!sprite || sprite->m_numFrames < 1) return;
    const int32_t count = sprite->m_numFrames;
    const int32_t frame = ((ReadIndex(frameValue) % count) + count) % count;
    ImGui::Text("%s - frame %d/%d", sprite->m_pName ? sprite->m_pName : "", int(frame), int(count));
    const TPE* entry = sprite->GetTPE(frame);
    if (!entry || entry->w <= 0 || entry->h <= 0) return;
    GRTexture* page = GR_Texture_Get(entry->texture, false, true, true, true);
    if (!page || !page->native) return;
    const float fullWidth = float(std::max<int16_t>(entry->boundingWidth, 1));
    const float fullHeight = float(std::max<int16_t>(entry->boundingHeight, 1));
    const float room = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float scale = std::min(1.0f, room / fullWidth);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(fullWidth * scale, fullHeight * scale));
    const ImVec2 topLeft(at.x + float(entry->xOffset) * scale, at.y + float(entry->yOffset) * scale);
    const ImVec2 bottomRight(topLeft.x + float(entry->cropWidth) * scale, topLeft.y + float(entry->cropHeight) * scale);
    const ImVec2 uv0(float(entry->x) * page->texelWidth, float(entry->y) * page->texelHeight);
    const ImVec2 uv1(float(entry->x + entry->w) * page->texelWidth, float(entry->y + entry->h) * page->texelHeight);
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(intptr_t(entry->texture)), topLeft,
                                         bottomRight, uv0, uv1);
}

// The index of the drop-down's item the value selects, 0 when none does:
// items from a text compare as numbers, items given as values as the
// language compares them.
int DropDownIndex(const DBGControl& c, const RValue& value) {
    for (size_t i = 0; i < c.values.size(); ++i) {
        if (c.numbered) {
            if (c.values[i].val == ReadNumber(value)) return int(i);
        } else if (RValue_Compare(&c.values[i], &value, g_MathEpsilon, false) == COMPARE_EQUAL) {
            return int(i);
        }
    }
    return 0;
}

// The widget column of a two-column control.
void DrawWidget(DBGControl& c, bool readable, const RValue& value) {
    switch (c.kind) {
    case DbgControlKind::CheckBox: {
        c.checked = readable && RValue_ToBool(&value);
        if (ImGui::Checkbox(kHidden, &c.checked)) Write(c.node, RValue(c.checked));
        break;
    }
    case DbgControlKind::Colour: {
        // Red in the low byte; the alpha byte is kept as it was.
        const uint32_t colour = readable ? uint32_t(RValue_ToInt32(&value)) : 0xFFFFFFFFu;
        float rgb[3] = {float(colour & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                        float(colour >> 16 & 0xFF) / 255.0f};
        if (ImGui::ColorEdit3(kHidden, rgb)) {
            auto byte = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            Write(c.node, RValue(double((colour & 0xFF000000u) | byte(rgb[2]) << 16 | byte(rgb[1]) << 8 | byte(rgb[0]))));
        }
        break;
    }
    case DbgControlKind::DropDown: {
        if (c.names.empty()) break;
        int index = readable ? DropDownIndex(c, value) : 0;
        std::vector<const char*> labels;
        for (const std::string& name : c.names) labels.push_back(name.c_str());
        if (ImGui::Combo(kHidden, &index, labels.data(), int(labels.size()), 4) && index >= 0 &&
            size_t(index) < c.values.size())
            Write(c.node, c.values[size_t(index)]);
        break;
    }
    case DbgControlKind::Slider: {
        // ImGui takes float ranges up to half the largest float.
        float v = readable ? float(ReadNumber(value)) : 0.0f;
        const float lo = float(std::clamp(c.minimum, double(-FLT_MAX / 2), double(FLT_MAX / 2)));
        const float hi = float(std::clamp(c.maximum, double(-FLT_MAX / 2), double(FLT_MAX / 2)));
        if (ImGui::SliderFloat(kHidden, &v, lo, hi, "%.3f")) Write(c.node, RValue(double(v)));
        break;
    }
    case DbgControlKind::SliderInt: {
        int v = readable ? RValue_ToInt32(&value) : 0;
        const int lo = int(std::clamp(c.minimum, double(INT32_MIN / 2), double(INT32_MAX / 2)));
        const int hi = int(std::clamp(c.maximum, double(INT32_MIN / 2), double(INT32_MAX / 2)));
        if (ImGui::SliderInt(kHidden, &v, lo, hi, "%d")) Write(c.node, RValue(double(v)));
        break;
    }
    case DbgControlKind::TextInput: {
        // Refreshed from the variable every frame, so it always shows the variable.
        const std::string text = readable ? RValue_ToText(&value) : std::string("0");
        const size_t kept = std::min(text.size(), sizeof c.buffer - 1);
        std::memcpy(c.buffer, text.data(), kept);
        c.buffer[kept] = 0;
        if (ImGui::InputText(kHidden, c.buffer, sizeof c.buffer - 1)) {
            RValue typed;
            RValue_SetString(&typed, c.buffer);
            Write(c.node, typed);
        }
        break;
    }
    default:
        break;
    }
}

void DrawControl(DBGControl& c) {
    switch (c.kind) {
    case DbgControlKind::SameLine: ImGui::SameLine(0, -1); return;
    case DbgControlKind::Text:
        ImGui::TextUnformatted(c.node < 0 ? c.label.c_str() : ValueText(c.node).c_str());
        return;
    case DbgControlKind::Button: {
        // Enabled only while the reference holds something callable.
        RValue callable;
        const bool callableNow = DebugRef_Read(c.node, &callable) && RValue_IsFunction(&callable);
        ImGui::BeginDisabled(!callableNow);
        if (ImGui::Button(c.label.c_str(), ImVec2(c.width, c.height)) && callableNow) g_pressed.push_back(c.node);
        ImGui::EndDisabled();
        return;
    }
    default:
        break;
    }
    ImGui::TextUnformatted(c.label.c_str());
    ImGui::NextColumn();
    if (c.kind == DbgControlKind::Watch) {
        ImGui::TextUnformatted(ValueText(c.node).c_str());
    } else if (c.kind == DbgControlKind::Sprite) {
        RValue sprite, frame;
        const bool readable = DebugRef_Read(c.node, &sprite) && DebugRef_Read(c.frameNode, &frame);
        ImGui::BeginDisabled(!readable);
        if (readable) DrawSprite(sprite, frame);
        ImGui::EndDisabled();
    } else {
        RValue value;
        const bool readable = DebugRef_Read(c.node, &value);
        ImGui::BeginDisabled(!readable);
        DrawWidget(c, readable, value);
        ImGui::EndDisabled();
    }
    ImGui::NextColumn();
}

// The references whose values a control copies and pastes.
std::vector<int32_t> ValueReferences(const DBGControl& c) {
    switch (c.kind) {
    case DbgControlKind::CheckBox:
    case DbgControlKind::Colour:
    case DbgControlKind::DropDown:
    case DbgControlKind::Slider:
    case DbgControlKind::SliderInt:
    case DbgControlKind::TextInput: return {c.node};
    case DbgControlKind::Sprite: return {c.node, c.frameNode};
    default: return {};
    }
}

void DrawSection(DBGSection& section) {
    const bool open = ImGui::CollapsingHeader(section.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen |
                                                                        ImGuiTreeNodeFlags_AllowItemOverlap);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - 122.0f);
    if (ImGui::Button("Copy##foo", ImVec2(60, 20))) PlatClipboard_SetText(DbgSection_CopyJson(section));
    ImGui::SameLine(right - 60.0f);
    if (ImGui::Button("Paste##foo", ImVec2(60, 20)) && PlatClipboard_HasText())
        DbgSection_PasteJson(section, PlatClipboard_GetText().c_str());
    if (!open) return;
    // Before the first control the layout counts as full width, so a first
    // full-width control keeps the single column.
    bool previousFull = true;
    for (auto& control : section.controls) {
        ImGui::PushID(control.get());
        const bool full = FullWidth(control->kind);
        if (full != previousFull) ImGui::Columns(full ? 1 : 2, nullptr, true);
        previousFull = full;
        DrawControl(*control);
        ImGui::PopID();
    }
    ImGui::Columns(1, nullptr, true);
}

}  // namespace

std::string DbgSection_CopyJson(const DBGSection& section) {
    json_object* object = json_object_new_object();
    for (const auto& control : section.controls)
        for (int32_t node : ValueReferences(*control)) {
            RValue value;
            // A later control bound to the same name replaces the earlier one's value.
            if (DebugRef_Read(node, &value))
                json_object_object_add(object, DebugRef_Name(node), Json_FromValue(&value));
        }
    std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
    json_object_put(object);
    return text;
}

bool DbgSection_PasteJson(DBGSection& section, const char* text) {
    json_object* parsed = text ? Json_ParseText(text) : nullptr;
    if (!parsed || !json_object_is_type(parsed, json_type_object)) {
        if (parsed) json_object_put(parsed);
        return false;
    }
    json_object_object_foreach(parsed, key, member) {
        for (const auto& control : section.controls)
            for (int32_t node : ValueReferences(*control)) {
                if (std::strcmp(DebugRef_Name(node), key) != 0) continue;
                RValue value;
                Json_ToValue(member, &value);
                DebugRef_Write(node, &value);
            }
    }
    json_object_put(parsed);
    return true;
}

void DbgControls_DrawView(DBGView& view) {
    if (!(view.x == -1 && view.y == -1)) ImGui::SetNextWindowPos(ImVec2(view.x, view.y), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(view.width, view.height), ImGuiCond_Once);
    ImGui::SetNextWindowCollapsed(view.collapsed, ImGuiCond_Always);
    if (!view.visible) return;
    ImGui::SetNextWindowBgAlpha(g_RunnerFlags.debugOverlayAlpha);
    ImGui::PushID(&view);
    const std::string title = view.title.empty() ? "##view" : view.title;
    if (ImGui::Begin(title.c_str(), &view.visible)) {
        ImGui::BeginChild("##Sections");
        for (auto& section : view.sections) {
            ImGui::PushID(section.get());
            DrawSection(*section);
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    view.collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
    ImGui::PopID();
}

std::vector<int32_t> DbgControls_TakePressed() {
    std::vector<int32_t> pressed;
    pressed.swap(g_pressed);
    return pressed;
}
