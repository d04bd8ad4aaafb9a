// Backgrounds: the game data's plain images, which rooms show behind their
// instances and tilemaps cut into tiles. A background from the game data
// keeps its texture page entry inside the image and has no bitmap; one made
// from a bitmap owns a texture and an entry over the whole of it.
//
// The table (BGND_Load, Background_Get ...) holds one CBackground per index;
// a null slot is an empty index. Names are owned by the table.
#pragma once

#include <cstdint>
#include <vector>

struct CBitmap32;
struct TPE;
struct BackgroundRecord;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Takes the record's flags, its entry (inside image, not owned) and,
    // under the new game model, its tileset values and frame table.
    bool LoadFromData(const BackgroundRecord& record, const uint8_t* image, bool newGameModel);
    // Takes the bitmap over (the background owns it from here on).
    void SetBitmap(CBitmap32* bitmap);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const TPE* GetTPE() const { return m_pTPE; }
    int32_t GetTextureIndex() const { return m_texture; }
    // A texture handle as scripts hold them: the entry's handle when there is
    // one, else the texture index (-1 none).
    int64_t GetTexture() const;

    void CreateTexture();
    // A background with its own entry already keeps it; one without a
    // bitmap has nothing to describe and is skipped.
    void CreateTPE();
    // Angle in degrees; every other argument goes to the general texture draw.
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double alpha);
    void FreeTexture();
    void Free();
    static void Delete(CBackground* background);

    bool m_transparent = false, m_smooth = false, m_preload = false;
    // tile_width, tile_height, tile_horizontal_separator,
    // tile_vertical_separator, tile_columns, frame_count, tile_count, and an
    // eighth value.
    int32_t m_tileset[8] = {0, 0, 0, 0, 0, 0, 0, -1};
    int64_t m_frameLength = 0;  // microseconds
    // tile_count x frame_count cells: entry t x frame_count + f is the image
    // cell of tile t in animation frame f. Points into the game data.
    const uint32_t* m_frames = nullptr;

private:
    int32_t m_width = 0, m_height = 0;
    int32_t m_texture = -1;
    CBitmap32* m_pBitmap = nullptr;
    TPE* m_pTPE = nullptr;
    bool m_ownsTPE = false;
};

CBackground* Background_Get(int32_t index);
bool Background_Exists(int32_t index);
int32_t Background_Find(const char* name);
const char* Background_Get_Name(int32_t index);
int32_t Background_Count();
void BGND_Load(const std::vector<BackgroundRecord>& records, const uint8_t* image, bool newGameModel);
void Background_InitTextures();
void Background_Free_All();
void Background_Shutdown();
