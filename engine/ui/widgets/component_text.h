#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/resources/baked_string.h"
#include "engine/resources/fancy_baked_string.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/invoke_job.h"
#include "engine/ui/core/ui_render_target_container.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"
#include "engine/ui/widgets/component_texture_handler.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class BakedStringBox;
class DrawEffectContainer;
class FontCacheObjectTTF;
class StringTable;
class ComponentText;

namespace ComponentTextInternals
{
// Everything a curved string needs, copied so that a worker can build it while the component
// goes on changing.
struct FancyBakedStringAsyncData
{
    AsciiString text;
    int maxArcDegrees = 153;
    bool useRenderTarget = false;
    Colour baseColour = Colour(0xFF000000u);
    bool useGradient = false;
    Colour gradientColour1 = Colour(0xFF000000u);
    Colour gradientColour2 = Colour(0xFF000000u);
    bool useMetallicGradient = false;
    Colour metallicColours[4] = {Colour(0xFF000000u), Colour(0xFF000000u), Colour(0xFF000000u),
                                 Colour(0xFF000000u)};
    FontCacheObjectTTF* fontCache = nullptr;
    Delegate1<void, GlyphQuad&> glyphTransform;
    FancyBakedStringDefinition definition;
};

namespace InvokeTargets
{
// One background bake of a straight box. The lock serialises the worker's bake with the main
// thread's delivery and detachment, so a component that goes mid-bake only waits for the bake to
// end and the job frees what it made.
namespace BakedBox
{
class WorkingData : public virtual ReferenceCounter
{
public:
    WorkingData(ComponentText* owner, BakedStringBox* box) : m_owner(owner), m_box(box) {}
    ~WorkingData() override;

    void InvokeLater();
    void OnInvoke();
    void OnFinished(Lattice::Async::InvokeJobEventParameters& parameters);
    void Clear();

private:
    CriticalSection m_lock;
    ComponentText* m_owner = nullptr;
    BakedStringBox* m_box = nullptr;
};
} // namespace BakedBox

namespace FancyString
{
class WorkingData : public virtual ReferenceCounter
{
public:
    WorkingData(ComponentText* owner, const FancyBakedStringAsyncData& data) : m_owner(owner), m_data(data) {}
    ~WorkingData() override;

    void InvokeLater();
    void OnInvoke();
    void OnFinished(Lattice::Async::InvokeJobEventParameters& parameters);
    void Clear();

private:
    CriticalSection m_lock;
    ComponentText* m_owner = nullptr;
    FancyBakedStringAsyncData m_data;
    FancyBakedString* m_result = nullptr;
};
} // namespace FancyString
} // namespace InvokeTargets
} // namespace ComponentTextInternals

// The text on screen: a label, a caption, a number or a localised message, laid out in a
// multi-line box or bent along an arc, with strokes, shadow, glow, bevel and gradients, clipped to
// what holds it, optionally cached in a render target, and translated or formatted on the way.
class ComponentText : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    static const AsciiString s_tableNameUseParent;
    static const AsciiString s_tableNameUseDefault;
    // Tints every cached text: red while its target has no picture, blue on a frame it redrew.
    static bool s_drawRTTChangeColours;

    enum TextBoxState : int
    {
        NoBox = 0,
        Building = 1,
        Ready = 2,
    };

    ComponentText();
    ~ComponentText() override;

    // --- Component overrides ---
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    GameCore::GameCoreEntity* Clone() const override;
    void Update(float dt) override;
    void PrepareToDraw() override;
    void Draw(VertBatchLayer* layer) override;
    void PostUpdate() override;
    virtual AsciiString GetResolvedStringTableName() const;
    bool IsPropertyIncludedInStyle(const AsciiString& name) const override;
    void DisplayLanguageChanged() override;
    void FinalLoad(int flags, std::vector<Component*>& texts) override;
    void InitAsync() override;
    void OnReset() override;
    void OnAbsoluteColourChanged() override;
    void UpdateClipping() override;
    void ReserveDrawStorage() override;
    void GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const override;
    void FinishFinalLoad(int flags) override;

    // --- What derived texts override, in this order ---
    virtual void ForceUpdateAutoSizing();
    virtual AsciiString GetDisplayedString();
    // Whether GetDisplayedString() would be empty, without making the string: drawing asks every
    // frame. A text that shows something else than its translated value answers from the string.
    virtual bool IsDisplayedStringEmpty();
    virtual AsciiString GetString();
    virtual const Delegate1<void, GlyphQuad&>& GetGlyphTransformDelegate() const { return m_glyphTransformDelegate; }
    virtual void SetGlyphTransformDelegate(const Delegate1<void, GlyphQuad&>& transform);
    virtual AsciiString TranslateString(const AsciiString& text, bool localise) const;

    // --- Alignment (component_text.cpp) ---
    void UpdateAlignment();
    int GetAlignmentFlags() const { return m_alignmentFlags; }
    // The editor's choices for "textAlignment".
    static const std::vector<AsciiString>& GetAlignmentDropDownEntries();

    // --- Building (component_text_build.cpp) ---
    BakedStringBox* GetBakedStringBox() const { return m_textBoxState == Ready ? m_bakedBox : nullptr; }
    FancyBakedString* GetFancyString() const { return m_textBoxState == Ready ? m_fancyString : nullptr; }
    void RecreateTextBox();
    void PerformCreateTextBoxNow();
    void CreateBakedBox(bool async);
    void CreateFancyString(bool async);
    static FancyBakedString* CreateFancyBakedString(ComponentTextInternals::FancyBakedStringAsyncData& data);
    bool PopulateFancyBakedStringAsyncData(ComponentTextInternals::FancyBakedStringAsyncData& data);
    void SetBakedBox(BakedStringBox* box);
    void SetBakedBox(FancyBakedString* string);
    void UnloadBakedBox();
    void UpdateText();
    void UpdateAutoSizing();
    float GetTextBoxWidth() const;
    float GetTextBoxHeight() const;
    void GetMargins(int& left, int& top, int& right, int& bottom) const;
    _Vector3<float> GetTextboxPosition() const;
    // For placing a caret among the letters: brings the ready straight box's layout up to date and
    // gives the glyphs of its last line (their x in the line, from the font's layout), where the
    // line starts in the box (alignment and scrolling) and the box's bounds. False without such a
    // box or when it has no lines; glyphs is null when the line holds no glyphs (a font refresh
    // released them until the next draw).
    bool GetLastLineGlyphs(const std::vector<GlyphTTF*>*& glyphs, float& lineX,
                           PlinthRectangleT<int>& boxBounds);
    static void UpdateTextInternal(BakedStringBox& box, const AsciiString& text, bool confineToWidth,
                                   bool confineToHeight, bool autoSizeHeight, float fontSize);
    void UpdateGradientsInternal(BakedStringBox& box) const;
    static void UpdateGradientsInternal(FancyBakedString& string,
                                        const ComponentTextInternals::FancyBakedStringAsyncData& data);
    void UpdateTextEffectsInternal(BakedStringBox& box) const;
    // A job hands its result over on the main thread.
    void DeliverBakedBox(BakedStringBox* box);
    void DeliverFancyString(FancyBakedString* string);

    // Fonts.
    static FontCacheObjectTTF* GetFontCache(const AsciiString& name);
    static bool GetFontExists(const AsciiString& name);
    AsciiString GetFinalFontName() const;
    bool CheckFontExists() const;

    // --- Clipping and drawing (component_text_draw.cpp) ---
    void UpdateTextClipping();
    void UnclipBox();
    void ClipBox();
    // A ready box or string, or the one held while its replacement bakes.
    bool HasDrawableText() const;
    bool IsUseRenderTargetEnabled() const;
    bool IsUsingRenderTargetReady() const;
    void DrawBoxText(VertBatchLayer* layer);
    void SetColourBoostToEffect();
    void SetRTTDirty() { m_renderTarget.SetDirty(); }

    // --- Content (component_text_content.cpp) ---
    StringTable* GetStringTable() const;
    static AsciiString GetResolvedStringTableName(const Component* component, const AsciiString& name);

    // State the tests and tools read.
    int GetTextBoxState() const { return m_textBoxState; }
    bool GetNeedsRebuild() const { return m_needsRebuild != 0; }
    bool GetTextDirty() const { return m_textDirty != 0; }
    bool GetTextVisible() const { return m_textVisible != 0; }
    int GetClipResult() const { return m_clipResult; }
    const PlinthRectangleT<float>& GetTextBounds() const { return m_textBounds; }
    const UIRenderTargetContainer& GetRenderTarget() const { return m_renderTarget; }
    const DrawEffectContainer* GetBoostEffect() const { return m_boostEffect; }
    int GetBuiltWidth() const { return m_builtWidth; }
    int GetBuiltHeight() const { return m_builtHeight; }
    int GetBuiltAlignment() const { return m_builtAlignment; }
    // Builds started (synchronous or background) and render-target redraws, counted for the tests
    // and benchmarks that hold rebuilds and redraws to what changed.
    uint32_t GetBuildCount() const { return m_buildCount; }
    uint32_t GetRenderTargetDrawCount() const { return m_renderTargetDrawCount; }
    // The matrix the last direct draw of a straight box used.
    const _Matrix44<float>& GetLastDrawMatrix() const { return m_lastDrawMatrix; }

    const AsciiString& GetText() const { return m_text.GetValue(); }
    void SetText(const AsciiString& text) { m_text.SetValue(text); }
    bool GetLocaliseText() const { return m_localiseText.GetValue(); }
    void SetLocaliseText(bool value) { m_localiseText.SetValue(value); }

protected:
    UIPropertyMapEntry<AsciiString>* GetTextEntry() { return m_text.GetEntry(); }
    bool IsTextEntry(const UIPropertyMapEntryGeneric* entry) const { return entry == m_text.GetEntry(); }
    // The change handling of "text" for a derived text that re-texts on its own properties.
    void HandleTextChanged();

private:
    friend class ComponentTextInternals::InvokeTargets::BakedBox::WorkingData;
    friend class ComponentTextInternals::InvokeTargets::FancyString::WorkingData;

    bool IsRebuildProperty(const UIPropertyMapEntryGeneric* entry) const;
    // Drops a background result that the last build superseded; keeps the box drawn meanwhile.
    void FinishInstall();

    // Properties, in registration order.
    UIProperty<AsciiString> m_text;
    UIProperty<float> m_radius;
    UIProperty<AsciiString> m_fontName;
    UIProperty<float> m_fontSize;
    UIProperty<int> m_maxLines;
    UIProperty<Colour> m_insideColour;
    UIProperty<Colour> m_outsideColour;
    UIProperty<int> m_verticalSpacing;
    UIProperty<int> m_horizontalSpacing;
    UIProperty<int> m_dropShadowStyle;
    UIProperty<float> m_strokeSize;
    UIProperty<Colour> m_strokeColour;
    UIProperty<float> m_softShadowSize;
    UIProperty<Colour> m_softShadowColour;
    UIProperty<_Vector3<float>> m_softShadowOffset;
    UIProperty<float> m_innerGlowSize;
    UIProperty<Colour> m_innerGlowColour;
    UIProperty<bool> m_bevelEnabled;
    UIProperty<float> m_bevelSize;
    UIProperty<float> m_bevelDepth;
    UIProperty<float> m_bevelAzimuth;
    UIProperty<float> m_bevelZenith;
    UIProperty<Colour> m_bevelColourA;
    UIProperty<Colour> m_bevelColourB;
    UIProperty<AsciiString> m_alignment;
    UIProperty<bool> m_localiseText;
    UIProperty<bool> m_useGradient;
    UIProperty<AsciiString> m_clip;
    UIProperty<bool> m_confineToHeight;
    UIProperty<bool> m_confineToWidth;
    UIProperty<int> m_maxArcDegrees;
    UIProperty<bool> m_useMetallicGradient;
    UIProperty<Colour> m_metallicColourA;
    UIProperty<Colour> m_metallicColourB;
    UIProperty<Colour> m_metallicColourC;
    UIProperty<Colour> m_metallicColourD;
    UIProperty<int> m_marginsTop;
    UIProperty<int> m_marginsBottom;
    UIProperty<int> m_marginsLeft;
    UIProperty<int> m_marginsRight;
    UIProperty<bool> m_alignToFontMeshBounds;
    UIProperty<AsciiString> m_colourisation;
    UIProperty<bool> m_autoSizeWidthToText;
    UIProperty<bool> m_autoSizeHeightToText;
    UIProperty<int> m_maxAutoSizeWidth;
    UIProperty<bool> m_snapTextToPixel;
    UIProperty<bool> m_useRenderTarget;
    UIProperty<AsciiString> m_stringTable;
    UIProperty<float> m_secondStrokeSize;
    UIProperty<Colour> m_secondStrokeColour;
    UIProperty<_Vector2<float>> m_secondStrokeOffset;
    UIProperty<AsciiString> m_valueType;
    UIProperty<int> m_decimalPlaces;
    UIProperty<bool> m_loadTextAsync;
    UIProperty<_Vector4<float>> m_colourBoost;

    int m_alignmentFlags = 15;
    int m_textBoxState = NoBox;
    BakedStringBox* m_bakedBox = nullptr;
    AsciiString m_builtFontName;
    float m_builtFontSize = 0.0f;
    int m_builtWidth = 0;
    int m_builtHeight = 0;
    int m_builtAlignment = 1;
    int m_builtMaxLines = 0;
    int m_builtVerticalSpacing = 0;
    FancyBakedString* m_fancyString = nullptr;
    Lattice::Clipping::UIConvexHull m_textClipHull{4};
    Lattice::Clipping::UIConvexHull m_shadowClipHull{4};
    Lattice::Clipping::UIConvexHull m_shadowScreenHull{4};
    int32_t m_textVisible = 0;
    int32_t m_needsRebuild = 1;
    int32_t m_textDirty = 0;
    int32_t m_lastTransformChanged = 1;
    int32_t m_clippingDirty = 1;
    // Whether the box holds this text's clip hulls.
    int32_t m_boxClipped = 0;
    int m_clipResult = 0;
    PlinthRectangleT<float> m_textBounds;
    UIRenderTargetContainer m_renderTarget;
    ComponentTextureHandler m_textureHandler;
    UIVertexBufferHandler m_quadVertices;
    // The quad above with its texture coordinates moved into the picture's place in the shared atlas.
    VertBatchBuffer m_atlasQuad;
    int m_colourisationMode = 0;
    int32_t m_createdDuringInit = 0;
    DrawEffectContainer* m_boostEffect = nullptr;
    Delegate1<void, GlyphQuad&> m_glyphTransformDelegate;
    SmartPtr<ComponentTextInternals::InvokeTargets::BakedBox::WorkingData> m_bakedBoxJob;
    SmartPtr<ComponentTextInternals::InvokeTargets::FancyString::WorkingData> m_fancyStringJob;
    int32_t m_debugRedrawn = 0;
    int32_t m_debugTargetMissing = 0;
    uint32_t m_seenFontRefreshes = 0;
    int32_t m_reclipsAfterRefresh = 0;
    uint32_t m_buildCount = 0;
    uint32_t m_renderTargetDrawCount = 0;
    _Matrix44<float> m_lastDrawMatrix = _Matrix44<float>::Identity;
};
} // namespace Plinth
