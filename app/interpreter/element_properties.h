// The properties of an element: the labels of its table that stand for its
// own state, the text its creation keeps each in and the runtime state it
// stands for. One table for every reader: the start section an element
// makes of its state, the statements that write and step its entries, the
// draw that refreshes them, and the commands that change elements already
// made (`modifica un elemento`, the touch change).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "app/compiled_code.h"

// An element's timers and lifetime are text variables counting steps; the
// program reads and writes them in seconds.
inline constexpr double kElementStepsPerSecond = 30;

// What a property's value is and where its state lies.
enum class PropertyKind {
    Text,     // a text of the element's record, no runtime state (its name, its object)
    Picture,  // the sprite, which the language reads and writes as its number
    Number,   // a built-in variable of the instance
    Steps,    // a text variable counting steps, read and written in seconds
};

// When an element's entry of the label takes the variable's value: before
// its start section and at the end of its lifetime, and for most labels also
// on every draw that runs its loop section.
enum class PropertyRefresh { Never, Sections, EveryDraw };

// What the touch change ("modifica elemento quando collide con") does with
// a label: nothing, evaluate it as `modifica un elemento` does, or first put
// in the present values of the properties that take part in substitution.
enum class TouchChange { None, Evaluated, Substituted };

struct ElementProperty {
    std::string_view label;
    const NameIdRecord* field;    // the text variable creation and changes keep it in
    const NameIdRecord* builtin;  // the runtime state it stands for; null for none
    PropertyKind kind;
    bool assigned;  // an assignment in the element's code writes the state too
    bool stepped;   // aumenta and diminuisci move the built-in with the entry
    PropertyRefresh refresh;
    TouchChange touch;

    // The variable the element's entry follows: the built-in, or for a
    // count of steps its text variable.
    constexpr const NameIdRecord& Followed() const { return kind == PropertyKind::Steps ? *field : *builtin; }
    constexpr bool Steps() const { return kind == PropertyKind::Steps; }
    // Whether it stands for a runtime state (`builtin` is set for exactly
    // these). Told by its kind, not by the pointer: with the undefined-
    // behaviour checks compiled in, GCC takes whether another file's
    // variable has an address for no constant.
    constexpr bool StandsForState() const { return kind == PropertyKind::Number || kind == PropertyKind::Picture; }
};

// In the order of the element's start section, which is the order its table
// holds them. COLORE, the timers and the lifetime are not stepped, COLORE is
// not refreshed by the draw and the lifetime never; the depth and the
// picture are the element's own locals once it runs, which its code's
// assignments do not write through.
inline constexpr ElementProperty kElementProperties[] = {
    {"NOME", &g_var_nome, nullptr, PropertyKind::Text, false, false, PropertyRefresh::Never, TouchChange::None},
    {"OGGETTO", &g_var_classe, nullptr, PropertyKind::Text, false, false, PropertyRefresh::Never, TouchChange::None},
    {"X", &g_var_xx, &g_var_x, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw, TouchChange::Substituted},
    {"Y", &g_var_yy, &g_var_y, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw, TouchChange::Substituted},
    {"Z", &g_var_z, &g_var_depth, PropertyKind::Number, false, false, PropertyRefresh::Never, TouchChange::Substituted},
    {"IMMAGINE", &g_var_immagine, &g_var_sprite_index, PropertyKind::Picture, false, false, PropertyRefresh::Never,
     TouchChange::Evaluated},
    {"SCALA_ASSE_X", &g_var_xscale, &g_var_image_xscale, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"SCALA_ASSE_Y", &g_var_yscale, &g_var_image_yscale, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"TRASPARENZA", &g_var_alpha, &g_var_image_alpha, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"COLORE", &g_var_blend, &g_var_image_blend, PropertyKind::Number, true, false, PropertyRefresh::Sections,
     TouchChange::Evaluated},
    {"ROTAZIONE", &g_var_angle, &g_var_image_angle, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"VELOCITA_ANIMAZIONE", &g_var_vel_animazione, &g_var_image_speed, PropertyKind::Number, true, true,
     PropertyRefresh::EveryDraw, TouchChange::None},
    {"FOTOGRAMMA", &g_var_fotogramma, &g_var_image_index, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::None},
    {"VELOCITA", &g_var_sp, &g_var_speed, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"DIREZIONE", &g_var_dir, &g_var_direction, PropertyKind::Number, true, true, PropertyRefresh::EveryDraw,
     TouchChange::Substituted},
    {"TIMER_1", &g_var_timer_1, nullptr, PropertyKind::Steps, true, false, PropertyRefresh::EveryDraw, TouchChange::None},
    {"TIMER_2", &g_var_timer_2, nullptr, PropertyKind::Steps, true, false, PropertyRefresh::EveryDraw, TouchChange::None},
    {"TIMER_3", &g_var_timer_3, nullptr, PropertyKind::Steps, true, false, PropertyRefresh::EveryDraw, TouchChange::None},
    {"TIMER_4", &g_var_timer_4, nullptr, PropertyKind::Steps, true, false, PropertyRefresh::EveryDraw, TouchChange::None},
    {"DURATA", &g_var_durata, nullptr, PropertyKind::Steps, true, false, PropertyRefresh::Never, TouchChange::None},
};

// The property of a label as the table holds it; null for none.
constexpr const ElementProperty* ElementProperty_Of(std::string_view label) {
    for (const ElementProperty& property : kElementProperties)
        if (property.label == label) return &property;
    return nullptr;
}

// The properties `pick` chooses, in the table's order, as a constant array:
// a reader that walks some of them every frame keeps its own short list.
template <auto pick>
constexpr auto ElementProperties_Where() {
    constexpr size_t count = [] {
        size_t n = 0;
        for (const ElementProperty& property : kElementProperties) n += pick(property) ? 1 : 0;
        return n;
    }();
    std::array<const ElementProperty*, count> picked{};
    size_t k = 0;
    for (const ElementProperty& property : kElementProperties)
        if (pick(property)) picked[k++] = &property;
    return picked;
}
