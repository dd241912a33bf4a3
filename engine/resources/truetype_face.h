#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/render/texture_atlas.h"

#include <cstdint>
#include <map>
#include <vector>

// FreeType's handles, kept opaque so that users of faces need not see FreeType's headers.
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Plinth
{
class FontCacheObjectTTF;

// What a face draws on from the text system that owns it: FreeType and its lock, the main lock
// with the shared atlas it guards, the shared pixel scratch buffer and the settings a face starts
// from. The face sees only this, so the face and that system do not depend on each other.
class TrueTypeFaceHost
{
public:
    virtual ~TrueTypeFaceHost() = default;

    // Whether FreeType runs; a face neither loads nor renders without it.
    virtual bool CheckFreeType() const = 0;
    virtual FT_LibraryRec_* GetFreeTypeLibrary() const = 0;
    // Guards the atlas pointer; taken before the atlas's change bracket and the FreeType lock.
    virtual CriticalSection& GetMainLock() = 0;
    // Guards every call into FreeType and each glyph's creation.
    virtual CriticalSection& GetFreeTypeLock() = 0;
    // The shared glyph atlas; null while there is none.
    virtual TextureAtlas* GetAtlas() const = 0;
    // A scratch buffer of at least that many bytes, shared by all faces; its old contents are not kept.
    virtual uint16_t* ResizePixelBuffer(unsigned byteCount) = 0;
    // The scale a new face starts with when it is above 0.
    virtual float GetGlobalScalar() const = 0;
    // Dots per inch given to FreeType.
    virtual unsigned GetResolution() const = 0;
    // The next face id; each face takes one at construction.
    virtual int TakeNextFaceId() = 0;
};

// One laid-out glyph: metrics in layout units (pixels at the rendered size times the face's
// reciprocal font scale) and the atlas cell holding its pixels. Owned by whoever fetched it; it only
// points into the atlas, so it is valid until the next refresh of the glyph cache.
class GlyphTTF
{
public:
    // 0 when next is null, has another point size or another face; else the face's kerning of the
    // pair at this point size.
    float GetKerning(const GlyphTTF* next) const;

    uint32_t m_codePoint = 0;
    float m_pointSize = 0.0f;
    // Width of the ink box, and its bottom relative to the baseline (y up).
    float m_boxWidth = 0.0f;
    float m_boxBottom = 0.0f;
    // Ink start after the pen position; space from the ink's end to the next pen position.
    float m_leftBearing = 0.0f;
    float m_rightBearing = 0.0f;
    // Both null for metrics-only glyphs.
    TextureAtlasPage* m_atlasPage = nullptr;
    TextureAtlasRec* m_atlasRec = nullptr;
    float m_texLeft = 0.0f;
    float m_texTop = 0.0f;
    float m_texRight = 0.0f;
    float m_texBottom = 0.0f;
    // How far the packed bitmap extends left of and below the ink box.
    float m_marginX = 0.0f;
    float m_marginY = 0.0f;
    // Set by layout.
    float m_x = 0.0f;
    float m_y = 0.0f;
    // The packed bitmap's size.
    float m_quadWidth = 0.0f;
    float m_quadHeight = 0.0f;
    // Radians.
    float m_rotation = 0.0f;
    // Index of the glyph's code point in the whole text (colour tags).
    int m_characterIndex = 0;
    // The face the glyph was fetched through: the primary face even when a fallback drew it.
    FontCacheObjectTTF* m_face = nullptr;
};

// One TrueType face loaded through FreeType, owned by its host. Glyph pixels it renders live in
// the host's shared atlas under keys that include the face id.
class FontCacheObjectTTF
{
public:
    enum EffectType : uint32_t
    {
        EffectType_None = 0,
        EffectType_Stroke = 1,
        EffectType_Blur = 2,
        EffectType_InnerGlow = 3,
        EffectType_Bevel = 4,
    };

    // What is done to a glyph's bitmap before it is packed.
    struct EffectSettings
    {
        struct BevelSettings
        {
            // Pixels; depth 0 to 10; both angles in radians.
            float m_size = 0.0f;
            float m_depth = 0.0f;
            float m_azimuth = 0.0f;
            float m_zenith = 0.0f;
        };

        static EffectSettings Stroke(float size);
        static EffectSettings Blur(float size);
        static EffectSettings InnerGlow(float size);
        // Each angle is brought into [0, 6.28318).
        static EffectSettings Bevel(float size, float depth, float azimuth, float zenith);

        // The radius in pixels of a stroke, blur or glow; the bevel's size.
        float GetSize() const { return m_values[0]; }
        void SetSize(float size) { m_values[0] = size; }
        BevelSettings GetBevel() const { return {m_values[0], m_values[1], m_values[2], m_values[3]}; }

        uint32_t m_type = EffectType_None;
        // Stroke, blur, glow: the size first. Bevel: size, depth, azimuth, zenith.
        float m_values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    struct PixelInfo
    {
        uint16_t m_x;
        uint16_t m_y;
        uint16_t m_pixel;
    };

    // The edge pixels of the glyph being worked on; kept between glyphs so that its storage is reused.
    struct PixelList
    {
        static constexpr uint32_t c_initialCapacity = 1024;
        static constexpr uint32_t c_growth = 512;

        PixelList();
        void Clear() { m_count = 0; }
        void Add(uint16_t x, uint16_t y, uint16_t pixel);

        std::vector<PixelInfo> m_entries;
        uint32_t m_count = 0;
        uint32_t m_capacity = 0;
    };

    // Soft-edged discs used to dilate a glyph for its outline: one image per coverage level
    // (coverage / 4), each (2R) x (2R) bytes, built on first use and dropped when R changes.
    class SubPixelCircleBrush
    {
    public:
        static constexpr unsigned c_levels = 64;

        void SetRadius(int radius);
        int GetRadius() const { return m_radius; }
        // The disc for that coverage (0-255); (2R) x (2R) bytes, row by row, centre at (R, R).
        const uint8_t* GetDisc(unsigned coverage);

    private:
        int m_radius = 0;
        std::vector<uint8_t> m_discs[c_levels];
    };

    FontCacheObjectTTF(const AsciiString& fileName, TrueTypeFaceHost* host);
    ~FontCacheObjectTTF();
    FontCacheObjectTTF(const FontCacheObjectTTF&) = delete;
    FontCacheObjectTTF& operator=(const FontCacheObjectTTF&) = delete;

    // Whether the file layer finds the font file (any mount).
    static bool GetFontExists(const AsciiString& name);

    // Not owned; asked in order for what this face lacks.
    void AddFallbackFont(FontCacheObjectTTF* fallback);
    // Ignored when scale <= 0, or when pinned and pin is false.
    void SetFontScale(float scale, bool pin);
    // Passes the size to FreeType only when it or the resolution changed.
    void SetFontSize(float pointSize);
    bool HasGlyph(unsigned codePoint);

    // A new glyph with its pixels in the atlas, or null. Atlas first, then this face, then the
    // fallbacks, then this face's missing-glyph shape.
    GlyphTTF* FetchGlyph(unsigned codePoint, float pointSize, const EffectSettings& effect);
    // The same written over a glyph the caller keeps, so a text baked again makes no new ones; false
    // (and into undefined) where the pointer form gives null.
    bool FetchGlyph(unsigned codePoint, float pointSize, const EffectSettings& effect, GlyphTTF& into);
    // A new glyph without pixels; never cached.
    GlyphTTF* FetchGlyphMetrics(unsigned codePoint, float pointSize);
    bool FetchGlyphMetrics(unsigned codePoint, float pointSize, GlyphTTF& into);
    float GetKerningForPair(unsigned leftCodePoint, unsigned rightCodePoint, float pointSize);

    static TextureAtlasRecHashType MakeHash(unsigned codePoint, float pointSize, int faceId,
                                            const EffectSettings& effect, float fontScale);

    // Forgets the size last given to FreeType, so that the next request is passed on.
    void ResetCachedValues();
    // Closes the face and frees the file bytes and the blur kernels.
    void Delete();

    bool IsLoaded() const { return m_loaded; }
    const char* GetFileName() const { return m_fileName; }
    TrueTypeFaceHost* GetHost() const { return m_host; }
    const std::vector<FontCacheObjectTTF*>& GetFallbackFonts() const { return m_fallbacks; }
    int GetFaceId() const { return m_faceId; }
    float GetFontScale() const { return m_fontScale; }
    float GetReciprocalFontScale() const { return m_reciprocalFontScale; }
    bool IsPinned() const { return m_pinned; }

private:
    // Whether the glyph is in this face's charmap (caller holds the FreeType lock).
    bool _HasGlyph(unsigned codePoint);
    // Renders, applies the effect and packs under the key; the record, or null.
    TextureAtlasRec* _RenderGlyph(unsigned codePoint, float pointSize, const EffectSettings& effect,
                                  const TextureAtlasRecHashType& key);
    bool _RenderGlyphMetrics(unsigned codePoint, float pointSize, GlyphTTF& into);
    void _FillGlyph(const TextureAtlasRec& rec, unsigned codePoint, float pointSize, GlyphTTF& into) const;
    bool _GetKerning(unsigned leftCodePoint, unsigned rightCodePoint, float pointSize, float& out);

    void _Stroke(uint16_t* pixels, unsigned width, unsigned height, int radius);
    void _Blur(uint16_t* pixels, unsigned width, unsigned height, int radius);
    void _InnerGlow(uint16_t* pixels, unsigned width, unsigned height, int radius);
    void _Bevel(uint16_t* pixels, unsigned width, unsigned height,
                const EffectSettings::BevelSettings& bevel);
    void _FindEdgePixels(const uint16_t* pixels, unsigned width, unsigned height);
    const std::vector<float>& _GetBlurKernel(int radius);

    bool m_loaded = false;
    char m_fileName[256] = {};
    TrueTypeFaceHost* m_host = nullptr;
    std::vector<FontCacheObjectTTF*> m_fallbacks;
    // FreeType reads the face from these bytes for as long as it lives.
    std::vector<uint8_t> m_fileBytes;
    FT_FaceRec_* m_face = nullptr;
    float m_cachedCharSize = 4294967296.0f;
    unsigned m_cachedResolution = 0xFFFFFFFFu;
    int m_faceId = 0;
    CriticalSection m_faceLock;
    SubPixelCircleBrush m_brush;
    PixelList m_edgePixels;
    float m_fontScale = 1.0f;
    float m_reciprocalFontScale = 1.0f;
    bool m_pinned = false;
    // Per radius: 2n + 1 rows of 256 entries, entry v = v x weight of the tap.
    std::map<int, std::vector<float>> m_blurKernels;
    // Working storage of the effects and of packing, kept so that glyph after glyph reuses it.
    std::vector<uint8_t> m_byteScratch;
    std::vector<uint16_t> m_pixelCopy;
    std::vector<float> m_bevelScratch;
    std::vector<uint8_t> m_packScratch;
};
} // namespace Plinth
