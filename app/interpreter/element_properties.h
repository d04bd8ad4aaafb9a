// The labels of an element's table that stand for the element's own state,
// and the variable each follows: one list for the statements that write the
// table and for the element that refreshes it from its state.
#pragma once

#include <string_view>

#include "app/compiled_code.h"

// An element's timers and lifetime are text variables counting steps; the
// program reads and writes them in seconds.
inline constexpr double kElementStepsPerSecond = 30;

// When an element's entry of the label takes the variable's value: before
// its start section and at the end of its lifetime, and for most labels also
// on every draw that runs its loop section.
enum class PropertyRefresh { Never, Sections, EveryDraw };

struct ElementProperty {
    std::string_view label;
    const NameIdRecord* variable;
    bool steps;    // a text variable of steps, not a built-in variable
    bool stepped;  // aumenta and diminuisci move the built-in with the entry
    PropertyRefresh refresh;
};

// An assignment writes every label here to its variable; COLORE, the timers
// and the lifetime are not stepped, COLORE is not refreshed by the draw and
// the lifetime never.
inline constexpr ElementProperty kElementProperties[] = {
    {"X", &g_var_x, false, true, PropertyRefresh::EveryDraw},
    {"Y", &g_var_y, false, true, PropertyRefresh::EveryDraw},
    {"TRASPARENZA", &g_var_image_alpha, false, true, PropertyRefresh::EveryDraw},
    {"ROTAZIONE", &g_var_image_angle, false, true, PropertyRefresh::EveryDraw},
    {"DIREZIONE", &g_var_direction, false, true, PropertyRefresh::EveryDraw},
    {"VELOCITA", &g_var_speed, false, true, PropertyRefresh::EveryDraw},
    {"SCALA_ASSE_X", &g_var_image_xscale, false, true, PropertyRefresh::EveryDraw},
    {"SCALA_ASSE_Y", &g_var_image_yscale, false, true, PropertyRefresh::EveryDraw},
    {"VELOCITA_ANIMAZIONE", &g_var_image_speed, false, true, PropertyRefresh::EveryDraw},
    {"FOTOGRAMMA", &g_var_image_index, false, true, PropertyRefresh::EveryDraw},
    {"COLORE", &g_var_image_blend, false, false, PropertyRefresh::Sections},
    {"TIMER_1", &g_var_timer_1, true, false, PropertyRefresh::EveryDraw},
    {"TIMER_2", &g_var_timer_2, true, false, PropertyRefresh::EveryDraw},
    {"TIMER_3", &g_var_timer_3, true, false, PropertyRefresh::EveryDraw},
    {"TIMER_4", &g_var_timer_4, true, false, PropertyRefresh::EveryDraw},
    {"DURATA", &g_var_durata, true, false, PropertyRefresh::Never},
};
