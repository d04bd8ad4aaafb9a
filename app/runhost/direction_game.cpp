// The direction game: a board of 50-pixel squares, a character that walks
// the moves a program queues, coins to collect and a goal on each of three
// levels, and the victory after the third.
//
// The controller builds the board picture into a surface of its own (drawn
// every frame, rebuilt when the runtime drops it) and places the character,
// the coins and the goal of each level; the character walks one pixel a
// frame; its collisions score the coins and finish the levels.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kObjectController = game_object::gioco_movimento_ctrl;
constexpr int kObjectCharacter = game_object::player_mov;
constexpr int kObjectCoin = game_object::monetina;
constexpr int kObjectGoal = game_object::end_mov;
constexpr int kObjectVictory = game_object::win_animation;

constexpr int kSpriteGrid = game_sprite::spr_griglia_gioco;
constexpr int kSpriteFirstLevel = game_sprite::spr_percorso_1;  // levels 1 to 3: sprites 8 to 10
constexpr int kFontGame = game_font::fnt_riavvio;
constexpr int kSoundCoin = game_sound::suono_moneta;
constexpr int kSoundGoal = game_sound::suono_ok;

constexpr double kSquare = 50;
constexpr int kQueue = 100;
constexpr double kWhite = 16777215, kGreen = 65280;
// The runtime's comparison of numbers: closer than this is equal.
constexpr double kEpsilon = 0.00001;

struct Point {
    double x, y;
};
struct Level {
    Point picture;  // on the board surface
    Point start;
    std::vector<Point> coins;
    Point goal;
};
const Level kLevels[] = {
    {{250, 150}, {475, 275}, {{475, 300}, {475, 325}, {475, 350}, {475, 375}}, {475, 425}},
    {{200, 150},
     {425, 275},
     {{425, 300}, {425, 325}, {425, 350}, {425, 375}, {450, 375}, {475, 375}, {500, 375}, {525, 375}},
     {575, 375}},
    {{150, 300}, {375, 425}, {{400, 425}, {425, 425}, {450, 425}, {475, 425}, {475, 400}, {475, 375}}, {575, 375}},
};

double X(CInstance* i) { return Rh_Number(Rh_GetBuiltin(i, g_var_x)); }
double Y(CInstance* i) { return Rh_Number(Rh_GetBuiltin(i, g_var_y)); }
void Place(CInstance* i, double x, double y) {
    Rh_SetBuiltin(i, g_var_x, RValue(x));
    Rh_SetBuiltin(i, g_var_y, RValue(y));
}
bool Same(double a, double b) { return std::abs(a - b) < kEpsilon; }

CInstance* Create(CInstance* self, CInstance* other, Point at, int object) {
    return Rh_InstanceOf(Rh_Script(self, other, kxl_Script_instance_create, {RValue(at.x), RValue(at.y), RValue(object)}));
}

std::vector<CInstance*> InstancesOf(CInstance* self, int object) {
    std::vector<CInstance*> found;
    const int count = int(Rh_Number(Rh_Call(self, self, g_fn_instance_number, {RValue(object)})));
    for (int n = 0; n < count; ++n)
        if (CInstance* i = Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(object), RValue(n)})))
            found.push_back(i);
    return found;
}

CInstance* Controller(CInstance* self) {
    return Rh_InstanceOf(Rh_Call(self, self, g_fn_instance_find, {RValue(kObjectController), RValue(0)}));
}

// A number the program wrote: a number, or a text that is one whole; the
// colour commands store what was written, so a colour may be a word the
// tokenizer did not turn into a number, or a variable's name. Anything
// that is no number counts as 0 rather than ending the run.
double NumberOf(const RValue& value) {
    if (value.Kind() == VALUE_STRING) {
        const std::string text = Rh_String(value);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0' ? number : 0;
    }
    if (value.Kind() == VALUE_NUMBER || value.Kind() == VALUE_INT32 || value.Kind() == VALUE_INT64 ||
        value.Kind() == VALUE_BOOL)
        return Rh_Number(value);
    return 0;
}

// ---------------------------------------------------------------------------
// The character's moves.

std::string Direction(CInstance* c) {
    const RValue d = Rh_Get(c, g_var_direzione, int(Rh_Real(c, g_var_ordine_index)));
    return d.Kind() == VALUE_STRING ? Rh_String(d) : "";
}

// The target of the move at `ordine_index`, from where it began (`xx`,
// `yy`); a direction that is none of the four leaves the target as it was.
void AimMove(CInstance* c) {
    const int index = int(Rh_Real(c, g_var_ordine_index));
    const std::string d = Direction(c);
    const double length = kSquare * NumberOf(Rh_Get(c, g_var_caselle, index));
    const double xx = Rh_Real(c, g_var_xx), yy = Rh_Real(c, g_var_yy);
    if (d == "destra" || d == "sinistra") {
        Rh_Set(c, g_var_obiettivo_x, RValue(d == "destra" ? xx + length : xx - length));
        Rh_Set(c, g_var_obiettivo_y, RValue(Y(c)));
    } else if (d == "giu" || d == "su") {
        Rh_Set(c, g_var_obiettivo_x, RValue(X(c)));
        Rh_Set(c, g_var_obiettivo_y, RValue(d == "giu" ? yy + length : yy - length));
    }
}

void NextMove(CInstance* c) {
    const double index = Rh_Real(c, g_var_ordine_index);
    if (index < kQueue - 1) Rh_Set(c, g_var_ordine_index, RValue(index + 1));
    Rh_Set(c, g_var_xx, RValue(X(c)));
    Rh_Set(c, g_var_yy, RValue(Y(c)));
    AimMove(c);
}

// One frame of walking. A move ends when the character reaches its target
// or passes it on its axis, and then stands on it: a target the one-pixel
// steps never meet exactly (a count of 0.33) would otherwise keep it
// walking off the board for ever. A target behind it (a count of -1) ends
// the move at once, where it stands.
void Walk(CInstance* c) {
    const double tx = Rh_Real(c, g_var_obiettivo_x), ty = Rh_Real(c, g_var_obiettivo_y);
    const std::string d = Direction(c);
    const bool horizontal = d == "destra" || d == "sinistra";
    const bool vertical = d == "giu" || d == "su";
    if (!horizontal && !vertical) {
        if (Same(X(c), tx) && Same(Y(c), ty)) NextMove(c);
        return;
    }
    const double sign = d == "destra" || d == "giu" ? 1 : -1;
    const double position = horizontal ? X(c) : Y(c), target = horizontal ? tx : ty;
    if (sign * (target - position) < kEpsilon) {
        if (Same(position, target)) Place(c, tx, ty);
        NextMove(c);
        return;
    }
    const double stepped = position + sign;
    if (sign * (target - stepped) < kEpsilon) {
        Place(c, tx, ty);
        NextMove(c);
        return;
    }
    horizontal ? Place(c, stepped, Y(c)) : Place(c, X(c), stepped);
}

// ---------------------------------------------------------------------------
// The board.

void BuildBoard(CInstance* self, CInstance* other, int level) {
    const Level& l = kLevels[level - 1];
    RValue surf = Rh_Call(self, other, g_fn_surface_create, {RValue(611), RValue(611)});
    Rh_Set(self, g_var_surf, surf);
    Rh_Call(self, other, g_fn_surface_set_target, {surf});
    Rh_Call(self, other, g_fn_draw_clear_alpha, {RValue(0), RValue(0)});
    // Frame 50 of the grid, taken modulo its frame count.
    Rh_Call(self, other, g_fn_draw_sprite_ext,
            {RValue(kSpriteGrid), RValue(50), RValue(50), RValue(0), RValue(1), RValue(1), RValue(0), RValue(kWhite),
             RValue(1)});
    Rh_Call(self, other, g_fn_draw_sprite_ext,
            {RValue(kSpriteFirstLevel + level - 1), RValue(0), RValue(l.picture.x), RValue(l.picture.y), RValue(1),
             RValue(1), RValue(0), RValue(kWhite), RValue(1)});
    Rh_Call(self, other, g_fn_surface_reset_target);
}

void PlaceCoins(CInstance* self, CInstance* other, int level) {
    for (const Point& coin : kLevels[level - 1].coins) Create(self, other, coin, kObjectCoin);
}

}  // namespace

APP_EVENT(kxl_Object_gioco_movimento_ctrl_Create_0) {
    ArrayOwnerScope owner;
    BuildBoard(self, other, 1);
    // The run room's background grid is drawn again in 50-pixel squares.
    if (CInstance* run = Rh_InstanceOf(Rh_Call(self, other, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}))) {
        Rh_Set(run, g_var_dimensione_griglia, RValue(kSquare));
        Rh_Call(self, other, g_fn_surface_free, {Rh_Get(run, g_var_surf)});
    }
    const Level& l = kLevels[0];
    Create(self, other, l.start, kObjectCharacter);
    PlaceCoins(self, other, 1);
    Create(self, other, l.goal, kObjectGoal);
    Rh_Set(self, g_var_livello, RValue(1));
    Rh_Set(self, g_var_punteggio, RValue(0));
}

// The next level, one step after the character reached a goal. After the
// third (level 4) nothing more is built.
APP_EVENT(kxl_Object_gioco_movimento_ctrl_Alarm_0) {
    ArrayOwnerScope owner;
    const double level = Rh_Real(self, g_var_livello);
    if (!Same(level, 2) && !Same(level, 3)) return;
    const int n = int(level);
    Rh_Call(self, other, g_fn_surface_free, {Rh_Get(self, g_var_surf)});
    BuildBoard(self, other, n);
    // The move under way is abandoned: the next queued one starts from the new start square.
    for (CInstance* c : InstancesOf(self, kObjectCharacter)) {
        Place(c, kLevels[n - 1].start.x, kLevels[n - 1].start.y);
        NextMove(c);
        Create(self, other, kLevels[n - 1].goal, kObjectGoal);
    }
    for (CInstance* coin : InstancesOf(self, kObjectCoin)) Rh_Call(coin, coin, g_fn_instance_destroy);
    PlaceCoins(self, other, n);
}

APP_EVENT(kxl_Object_gioco_movimento_ctrl_Draw_0) {
    ArrayOwnerScope owner;
    const RValue font = Rh_GetGlobal(g_var_font);
    const RValue surf = Rh_Get(self, g_var_surf);
    if (Rh_True(Rh_Call(self, other, g_fn_surface_exists, {surf}))) {
        Rh_Call(self, other, g_fn_draw_surface_ext,
                {surf, RValue(200), RValue(100), RValue(1), RValue(1), RValue(0), RValue(kWhite), RValue(0.9)});
    } else {
        // A board the runtime dropped shows again from the next frame; the
        // board of a won game stays hidden.
        const double level = Rh_Real(self, g_var_livello);
        for (int n = 1; n <= 3; ++n)
            if (Same(level, n)) {
                if (n > 1) Rh_Call(self, other, g_fn_surface_free, {surf});
                BuildBoard(self, other, n);
            }
    }
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontGame)});
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(260), RValue(50), Rh_Text("Punteggio: " + Rh_String(Rh_Get(self, g_var_punteggio))), RValue(0.75),
             RValue(0.75), RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_text_transformed,
            {RValue(Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2), RValue(610),
             Rh_Text("Premi il tasto [ ESC ] per tornare al codice"), RValue(0.35), RValue(0.35), RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_font, {font});
}

APP_EVENT(kxl_Object_player_mov_Create_0) {
    ArrayOwnerScope owner;
    for (int i = kQueue - 1; i >= 0; --i) {
        Rh_Set(self, g_var_direzione, Rh_Text(""), i);
        Rh_Set(self, g_var_caselle, RValue(100), i);
    }
    Rh_Set(self, g_var_i, RValue(kQueue));
    Rh_Set(self, g_var_tot_ordini, RValue(0));
    Rh_Set(self, g_var_ordine_index, RValue(0));
    Rh_Set(self, g_var_obiettivo_x, RValue(X(self)));
    Rh_Set(self, g_var_obiettivo_y, RValue(Y(self)));
    Rh_Set(self, g_var_colore, RValue(255));
    Rh_Set(self, g_var_colore_occhi, RValue(kWhite));
    Rh_Set(self, g_var_up, RValue(0));
    Rh_Set(self, g_var_time, RValue(0));
    Rh_Set(self, g_var_ani_time, RValue(0));
    Rh_SetBuiltin(self, g_var_image_speed, RValue(0));
    Rh_SetBuiltin(self, g_var_image_index, RValue(0));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(255));
    Rh_SetBuiltin(self, g_var_alarm, RValue(2), 0);
}

APP_EVENT(kxl_Object_player_mov_Alarm_0) {
    ArrayOwnerScope owner;
    Rh_Set(self, g_var_xx, RValue(X(self)));
    Rh_Set(self, g_var_yy, RValue(Y(self)));
    AimMove(self);
}

APP_EVENT(kxl_Object_player_mov_Draw_0) {
    ArrayOwnerScope owner;
    const double body = NumberOf(Rh_Get(self, g_var_colore)), eyes = NumberOf(Rh_Get(self, g_var_colore_occhi));
    Rh_SetBuiltin(self, g_var_image_blend, RValue(body));
    // Breathing: the height swings between about 0.89 and 1.01.
    double scale = Rh_Number(Rh_GetBuiltin(self, g_var_image_yscale));
    if ((scale > 1) != (scale < 0.9)) Rh_Set(self, g_var_up, RValue(!Rh_True(Rh_Get(self, g_var_up))));
    scale += Rh_True(Rh_Get(self, g_var_up)) ? 0.01 : -0.01;
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(scale));
    const RValue sprite = Rh_GetBuiltin(self, g_var_sprite_index);
    const RValue xscale = Rh_GetBuiltin(self, g_var_image_xscale);
    auto frameIn = [&](int index, double colour) {
        Rh_Call(self, other, g_fn_draw_sprite_ext,
                {sprite, RValue(index), RValue(X(self)), RValue(Y(self)), xscale, RValue(scale), RValue(0),
                 RValue(colour), RValue(1)});
    };
    Rh_Call(self, other, g_fn_draw_self);
    frameIn(1, eyes);
    frameIn(3, kWhite);
    // The eyes close on 4 frames out of every 64.
    const double blink = Rh_Real(self, g_var_ani_time) + 1;
    Rh_Set(self, g_var_ani_time, RValue(blink));
    if (blink > 60) {
        frameIn(2, body);
        if (blink > 63) Rh_Set(self, g_var_ani_time, RValue(0));
    }
    const double time = Rh_Real(self, g_var_time) + 1;
    Rh_Set(self, g_var_time, RValue(time));
    if (time > 5) Walk(self);
}

// A coin scores once: taken, it grows and fades out and no longer counts.
APP_EVENT(kxl_Object_player_mov_Collision_56) {
    ArrayOwnerScope owner;
    if (!Same(Rh_Real(other, g_var_presa), 0)) return;
    if (CInstance* game = Controller(self))
        Rh_Set(game, g_var_punteggio, RValue(Rh_Real(game, g_var_punteggio) + 10));
    Rh_Call(self, other, g_fn_audio_play_sound, {RValue(kSoundCoin), RValue(1), RValue(false)});
    Rh_Set(other, g_var_presa, RValue(1));
}

// The goal raises the level once: it goes in the same collision. The third
// goal ends the character's move on it and shows the victory.
APP_EVENT(kxl_Object_player_mov_Collision_58) {
    ArrayOwnerScope owner;
    Rh_Call(self, other, g_fn_audio_play_sound, {RValue(kSoundGoal), RValue(1), RValue(false)});
    double level = 0;
    if (CInstance* game = Controller(self)) {
        level = Rh_Real(game, g_var_livello) + 1;
        Rh_Set(game, g_var_livello, RValue(level));
        Rh_SetBuiltin(game, g_var_alarm, RValue(1), 0);
    }
    if (Same(level, 4)) {
        Rh_Set(self, g_var_obiettivo_x, RValue(X(other)));
        Rh_Set(self, g_var_obiettivo_y, RValue(Y(other)));
        Create(self, other, {Rh_Number(Rh_GetBuiltin(self, g_var_room_width)) / 2, 350}, kObjectVictory);
    }
    Rh_Call(other, self, g_fn_instance_destroy);
}

APP_EVENT(kxl_Object_monetina_Create_0) {
    ArrayOwnerScope owner;
    const RValue scale = Rh_Call(self, other, g_fn_choose,
                                 {RValue(0.6), RValue(0.65), RValue(0.7), RValue(0.75), RValue(0.8), RValue(0.85), RValue(0.9)});
    Rh_SetBuiltin(self, g_var_image_xscale, scale);
    Rh_SetBuiltin(self, g_var_image_yscale, scale);
    Rh_Set(self, g_var_up, Rh_Call(self, other, g_fn_choose, {RValue(0), RValue(1)}));
    Rh_Set(self, g_var_presa, RValue(0));
}

APP_EVENT(kxl_Object_monetina_Step_0) {
    ArrayOwnerScope owner;
    double scale = Rh_Number(Rh_GetBuiltin(self, g_var_image_xscale));
    if (Same(Rh_Real(self, g_var_presa), 0)) {
        scale += Rh_True(Rh_Get(self, g_var_up)) ? 0.02 : -0.02;
        if ((scale >= 1) != (scale <= 0.6)) Rh_Set(self, g_var_up, RValue(!Rh_True(Rh_Get(self, g_var_up))));
    } else if (Same(Rh_Real(self, g_var_presa), 1)) {
        scale += 0.1;
        Rh_SetBuiltin(self, g_var_image_alpha, RValue(Rh_Number(Rh_GetBuiltin(self, g_var_image_alpha)) - 0.1));
        if (scale > 2) {
            Rh_Call(self, other, g_fn_instance_destroy);
            return;
        }
    }
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(scale));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(scale));
}

APP_EVENT(kxl_Object_end_mov_Create_0) {
    Rh_SetBuiltin(self, g_var_image_xscale, RValue(0.1));
    Rh_SetBuiltin(self, g_var_image_yscale, RValue(0.1));
}

APP_EVENT(kxl_Object_win_animation_Create_0) {
    Rh_Set(self, g_var_angle, RValue(0));
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(0));
}

APP_EVENT(kxl_Object_win_animation_Draw_0) {
    ArrayOwnerScope owner;
    const RValue font = Rh_GetGlobal(g_var_font);
    const double alpha = Rh_Number(Rh_GetBuiltin(self, g_var_image_alpha));
    const double angle = Rh_Real(self, g_var_angle);
    const double x = X(self), y = Y(self);
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(alpha)});
    Rh_Script(self, other, kxl_Script_draw_set_blend_mode, {RValue(1)});
    for (double turn : {angle, -angle})
        Rh_Call(self, other, g_fn_draw_sprite_ext,
                {Rh_GetBuiltin(self, g_var_sprite_index), RValue(0), RValue(x), RValue(y), RValue(1), RValue(1),
                 RValue(turn), RValue(kGreen), RValue(alpha / 2)});
    Rh_Script(self, other, kxl_Script_draw_set_blend_mode, {RValue(0)});
    Rh_Set(self, g_var_angle, RValue(angle + 1));
    Rh_Call(self, other, g_fn_draw_set_font, {RValue(kFontGame)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(1)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(0.1)});
    // A soft dark ring: 36 faint black copies 5 pixels around the text.
    for (int i = 0; i < 360; i += 10) {
        const double dx = Rh_Number(Rh_Call(self, other, g_fn_lengthdir_x, {RValue(5), RValue(i)}));
        const double dy = Rh_Number(Rh_Call(self, other, g_fn_lengthdir_y, {RValue(5), RValue(i)}));
        Rh_Call(self, other, g_fn_draw_text_transformed,
                {RValue(x + dx), RValue(y + dy), Rh_Text("Hai vinto!"), RValue(1), RValue(1), RValue(0)});
    }
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(alpha)});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(kGreen)});
    Rh_Call(self, other, g_fn_draw_text_transformed, {RValue(x), RValue(y), Rh_Text("Hai vinto!"), RValue(1), RValue(1), RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_halign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_valign, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_font, {font});
    Rh_Call(self, other, g_fn_draw_set_colour, {RValue(0)});
    Rh_Call(self, other, g_fn_draw_set_alpha, {RValue(1)});
    Rh_SetBuiltin(self, g_var_image_alpha, RValue(alpha + 0.05));
}
