/*
 * Sets up the text component's properties and turns each change to one into the least work that
 * shows it. The constructor binds every property to a declaration that all texts share. After
 * that, OnPropertyChanged sorts changes into flags: m_needsRebuild for looks and size, m_textDirty
 * for content, m_clippingDirty for clipping, and a dirty mark on the render target when its
 * picture is out of date. Only flags are set there, except for values worth deriving at once, such
 * as the alignment bits, the colourisation mode and the colour boost. Nothing past those derived
 * values is handled until the component has loaded, and OnFinishedLoading makes up for what was
 * passed over.
 */
#include "engine/ui/widgets/component_text.h"

#include "engine/render/draw_effect_container.h"
#include "engine/resources/baked_string_box.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cstring>

namespace Plinth
{
namespace
{
// Each use defines a function whose local static is made on the first call and then shared by
// every text, so the defaults are not built again for each component. Being made on first use, a
// declaration also does not depend on the order in which file-level statics are initialised. A
// type or default with a comma outside parentheses would be split into extra macro arguments.
#define PLINTH_TEXT_DECLARATION(function, type, name, value)                                                           \
    const UIPropertyDeclarationHeader<type>& function()                                                                \
    {                                                                                                                  \
        static const UIPropertyDeclarationHeader<type> s_declaration(name, value);                                     \
        return s_declaration;                                                                                          \
    }

// The quoted names are what IsPropertyIncludedInStyle lists again by hand, so renaming a styled
// property means changing it in both places.
PLINTH_TEXT_DECLARATION(TextDeclaration, AsciiString, "text", AsciiString())
PLINTH_TEXT_DECLARATION(RadiusDeclaration, float, "radius", 0.0f)
PLINTH_TEXT_DECLARATION(FontNameDeclaration, AsciiString, "fontName", AsciiString())
PLINTH_TEXT_DECLARATION(FontSizeDeclaration, float, "fontSize", 1.0f)
PLINTH_TEXT_DECLARATION(MaxLinesDeclaration, int, "maxLines", 1)
PLINTH_TEXT_DECLARATION(InsideColourDeclaration, Colour, "insideColour", Colour::White)
PLINTH_TEXT_DECLARATION(OutsideColourDeclaration, Colour, "outsideColour", Colour::White)
PLINTH_TEXT_DECLARATION(VerticalSpacingDeclaration, int, "verticalSpacing", 1)
PLINTH_TEXT_DECLARATION(HorizontalSpacingDeclaration, int, "horizontalSpacing", 1)
PLINTH_TEXT_DECLARATION(DropShadowStyleDeclaration, int, "dropShadowStyle", 0)
PLINTH_TEXT_DECLARATION(StrokeSizeDeclaration, float, "strokeSize", 1.0f)
PLINTH_TEXT_DECLARATION(StrokeColourDeclaration, Colour, "strokeColour", Colour::White)
PLINTH_TEXT_DECLARATION(SoftShadowSizeDeclaration, float, "softShadowSize", 1.0f)
PLINTH_TEXT_DECLARATION(SoftShadowColourDeclaration, Colour, "softShadowColour", Colour::White)
PLINTH_TEXT_DECLARATION(SoftShadowOffsetDeclaration, _Vector3<float>, "softShadowOffset", _Vector3<float>(0.0f, 0.0f, 0.0f))
PLINTH_TEXT_DECLARATION(InnerGlowSizeDeclaration, float, "innerGlowSize", 0.0f)
PLINTH_TEXT_DECLARATION(InnerGlowColourDeclaration, Colour, "innerGlowColour", Colour::White)
PLINTH_TEXT_DECLARATION(BevelEnabledDeclaration, bool, "bevelEnabled", false)
PLINTH_TEXT_DECLARATION(BevelSizeDeclaration, float, "bevelSize", 0.0f)
PLINTH_TEXT_DECLARATION(BevelDepthDeclaration, float, "bevelDepth", 0.0f)
PLINTH_TEXT_DECLARATION(BevelAzimuthDeclaration, float, "bevelAzimuth", 0.0f)
PLINTH_TEXT_DECLARATION(BevelZenithDeclaration, float, "bevelZenith", 0.0f)
PLINTH_TEXT_DECLARATION(BevelColourADeclaration, Colour, "bevelColourA", Colour::White)
PLINTH_TEXT_DECLARATION(BevelColourBDeclaration, Colour, "bevelColourB", Colour::White)
PLINTH_TEXT_DECLARATION(AlignmentDeclaration, AsciiString, "alignment", AsciiString())
PLINTH_TEXT_DECLARATION(LocaliseTextDeclaration, bool, "localiseText", false)
PLINTH_TEXT_DECLARATION(UseGradientDeclaration, bool, "useGradient", false)
PLINTH_TEXT_DECLARATION(ClipDeclaration, AsciiString, "clip", AsciiString())
PLINTH_TEXT_DECLARATION(ConfineToHeightDeclaration, bool, "confineToHeight", false)
PLINTH_TEXT_DECLARATION(ConfineToWidthDeclaration, bool, "confineToWidth", true)
PLINTH_TEXT_DECLARATION(MaxArcDegreesDeclaration, int, "MaxArcDegrees", 153)
PLINTH_TEXT_DECLARATION(UseMetallicGradientDeclaration, bool, "useMetallicGradient", false)
PLINTH_TEXT_DECLARATION(MetallicColourADeclaration, Colour, "metallicColourA", Colour::White)
PLINTH_TEXT_DECLARATION(MetallicColourBDeclaration, Colour, "metallicColourB", Colour::White)
PLINTH_TEXT_DECLARATION(MetallicColourCDeclaration, Colour, "metallicColourC", Colour::White)
PLINTH_TEXT_DECLARATION(MetallicColourDDeclaration, Colour, "metallicColourD", Colour::White)
PLINTH_TEXT_DECLARATION(MarginsTopDeclaration, int, "marginsTop", 0)
PLINTH_TEXT_DECLARATION(MarginsBottomDeclaration, int, "marginsBottom", 0)
PLINTH_TEXT_DECLARATION(MarginsLeftDeclaration, int, "marginsLeft", 0)
PLINTH_TEXT_DECLARATION(MarginsRightDeclaration, int, "marginsRight", 0)
PLINTH_TEXT_DECLARATION(AlignToFontMeshBoundsDeclaration, bool, "alignToFontMeshBounds", false)
PLINTH_TEXT_DECLARATION(ColourisationDeclaration, AsciiString, "colourisation", AsciiString())
PLINTH_TEXT_DECLARATION(AutoSizeWidthDeclaration, bool, "autoSizeWidthToText", false)
PLINTH_TEXT_DECLARATION(AutoSizeHeightDeclaration, bool, "autoSizeHeightToText", false)
PLINTH_TEXT_DECLARATION(MaxAutoSizeWidthDeclaration, int, "maxAutoSizeWidth", 0)
PLINTH_TEXT_DECLARATION(SnapTextToPixelDeclaration, bool, "snapTextToPixel", false)
PLINTH_TEXT_DECLARATION(UseRenderTargetDeclaration, bool, "useRenderTarget", false)
PLINTH_TEXT_DECLARATION(StringTableDeclaration, AsciiString, "stringtable", AsciiString("< use parent screen >"))
PLINTH_TEXT_DECLARATION(SecondStrokeSizeDeclaration, float, "secondStrokeSize", 0.0f)
PLINTH_TEXT_DECLARATION(SecondStrokeColourDeclaration, Colour, "secondStrokeColour", Colour::White)
PLINTH_TEXT_DECLARATION(SecondStrokeOffsetDeclaration, _Vector2<float>, "secondStrokeOffset", _Vector2<float>(0.0f, 0.0f))
PLINTH_TEXT_DECLARATION(ValueTypeDeclaration, AsciiString, "valueType", AsciiString())
PLINTH_TEXT_DECLARATION(DecimalPlacesDeclaration, int, "decimalPlaces", -1)
PLINTH_TEXT_DECLARATION(LoadTextAsyncDeclaration, bool, "loadTextAsync", false)
PLINTH_TEXT_DECLARATION(ColourBoostDeclaration, _Vector4<float>, "colourBoost", _Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f))
#undef PLINTH_TEXT_DECLARATION

// Whether the text at `at` starts with the word, without regard to case; the word is consumed.
bool Consume(const char*& at, const char* word)
{
    // The word has to be given in lower case, because only the text's letters are lowered before
    // the comparison.
    const size_t length = std::strlen(word);
    for (size_t i = 0; i < length; ++i)
    {
        // A text that ends early, such as "to" against "top", fails at its terminator, so nothing
        // beyond the end is read.
        const char c = at[i];
        if (c == 0)
            return false;
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower != word[i])
            return false;
    }
    // The pointer moves only on a full match, so after a failure the caller can try the next word
    // at the same place. Matching "top" in "TopLeft" leaves "Left" for the horizontal half.
    at += length;
    return true;
}

} // namespace

// The default of "stringtable" spells this text out as a literal of its own, so the two have to
// change together.
const AsciiString ComponentText::s_tableNameUseParent("< use parent screen >");
const AsciiString ComponentText::s_tableNameUseDefault("< use default >");
bool ComponentText::s_drawRTTChangeColours = false;

UIComponentTypeInfo ComponentText::TypeInfo("ComponentText", GenerateCustomTypeId(), 1, &ComponentText::GetContracts,
                                            &ComponentVisual::TypeInfo,
                                            new GameCore::Entities::EntityBuilder<ComponentText>("ComponentText"));

void ComponentText::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

// The Init calls follow the order in which the header declares the properties, which is their
// registration order; a new property goes in the same place in both. Init must also run before
// anything compares a changed entry with the property's own.
ComponentText::ComponentText()
{
    m_text.Init(this, TextDeclaration());
    m_radius.Init(this, RadiusDeclaration());
    m_fontName.Init(this, FontNameDeclaration());
    m_fontSize.Init(this, FontSizeDeclaration());
    m_maxLines.Init(this, MaxLinesDeclaration());
    m_insideColour.Init(this, InsideColourDeclaration());
    m_outsideColour.Init(this, OutsideColourDeclaration());
    m_verticalSpacing.Init(this, VerticalSpacingDeclaration());
    m_horizontalSpacing.Init(this, HorizontalSpacingDeclaration());
    m_dropShadowStyle.Init(this, DropShadowStyleDeclaration());
    m_strokeSize.Init(this, StrokeSizeDeclaration());
    m_strokeColour.Init(this, StrokeColourDeclaration());
    m_softShadowSize.Init(this, SoftShadowSizeDeclaration());
    m_softShadowColour.Init(this, SoftShadowColourDeclaration());
    m_softShadowOffset.Init(this, SoftShadowOffsetDeclaration());
    m_innerGlowSize.Init(this, InnerGlowSizeDeclaration());
    m_innerGlowColour.Init(this, InnerGlowColourDeclaration());
    m_bevelEnabled.Init(this, BevelEnabledDeclaration());
    m_bevelSize.Init(this, BevelSizeDeclaration());
    m_bevelDepth.Init(this, BevelDepthDeclaration());
    m_bevelAzimuth.Init(this, BevelAzimuthDeclaration());
    m_bevelZenith.Init(this, BevelZenithDeclaration());
    m_bevelColourA.Init(this, BevelColourADeclaration());
    m_bevelColourB.Init(this, BevelColourBDeclaration());
    m_alignment.Init(this, AlignmentDeclaration());
    m_localiseText.Init(this, LocaliseTextDeclaration());
    m_useGradient.Init(this, UseGradientDeclaration());
    m_clip.Init(this, ClipDeclaration());
    m_confineToHeight.Init(this, ConfineToHeightDeclaration());
    m_confineToWidth.Init(this, ConfineToWidthDeclaration());
    m_maxArcDegrees.Init(this, MaxArcDegreesDeclaration());
    m_useMetallicGradient.Init(this, UseMetallicGradientDeclaration());
    m_metallicColourA.Init(this, MetallicColourADeclaration());
    m_metallicColourB.Init(this, MetallicColourBDeclaration());
    m_metallicColourC.Init(this, MetallicColourCDeclaration());
    m_metallicColourD.Init(this, MetallicColourDDeclaration());
    m_marginsTop.Init(this, MarginsTopDeclaration());
    m_marginsBottom.Init(this, MarginsBottomDeclaration());
    m_marginsLeft.Init(this, MarginsLeftDeclaration());
    m_marginsRight.Init(this, MarginsRightDeclaration());
    m_alignToFontMeshBounds.Init(this, AlignToFontMeshBoundsDeclaration());
    m_colourisation.Init(this, ColourisationDeclaration());
    m_autoSizeWidthToText.Init(this, AutoSizeWidthDeclaration());
    m_autoSizeHeightToText.Init(this, AutoSizeHeightDeclaration());
    m_maxAutoSizeWidth.Init(this, MaxAutoSizeWidthDeclaration());
    m_snapTextToPixel.Init(this, SnapTextToPixelDeclaration());
    m_useRenderTarget.Init(this, UseRenderTargetDeclaration());
    // A text's picture is small and drawn every frame: beside the other texts' pictures in one
    // texture, a screen of cached texts costs one draw call rather than one a text.
    m_renderTarget.SetSharesAtlas(true);
    m_stringTable.Init(this, StringTableDeclaration());
    m_secondStrokeSize.Init(this, SecondStrokeSizeDeclaration());
    m_secondStrokeColour.Init(this, SecondStrokeColourDeclaration());
    m_secondStrokeOffset.Init(this, SecondStrokeOffsetDeclaration());
    m_valueType.Init(this, ValueTypeDeclaration());
    m_decimalPlaces.Init(this, DecimalPlacesDeclaration());
    m_loadTextAsync.Init(this, LoadTextAsyncDeclaration());
    m_colourBoost.Init(this, ColourBoostDeclaration());
    // 15 sets both vertical and both horizontal bits, the same value as "CenterCenter".
    // UpdateAlignment also falls back on it when it recognises nothing in the alignment.
    m_alignmentFlags = 15;
    m_builtAlignment = 1;
    // The text clips itself against the hull the visual base works out for it.
    SetNeedsClipHull(true);
}

ComponentText::~ComponentText()
{
    // A late result is freed by its job, never delivered to a component that has gone.
    if (m_bakedBoxJob)
        m_bakedBoxJob->Clear();
    // A straight box and a curved string bake in separate jobs, so each is detached if it exists.
    // Detaching takes the job's lock, so this can wait for a bake in progress to end.
    if (m_fancyStringJob)
        m_fancyStringJob->Clear();
    // The arrow calls above detach the jobs, while these only let go of this text's references.
    // They come second because an emptied pointer would leave no job to detach.
    m_bakedBoxJob.Clear();
    m_fancyStringJob.Clear();
    UnloadBakedBox();
    // The effect belongs to this text alone. It is null if no boost ever made one, and deleting
    // null does nothing.
    delete m_boostEffect;
    m_boostEffect = nullptr;
}

void ComponentText::OnFinishedLoading()
{
    ComponentVisual::OnFinishedLoading();
    // There may be no current manager, in which case the text is simply left for its first
    // post-update.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // A text whose box was made as its tree was built (on a worker, for a screen loaded in the
    // background) already has the loaded values in it: what changes after that marks it again
    // (size, font, margins...), so the main thread does not build it a second time. Any other
    // text builds on its first post-update, with whatever the loaded values settled to.
    if (m_createdDuringInit == 0)
    {
        if (manager != nullptr && manager->GetInitialiseTextOnLoad())
            RecreateTextBox();
        // This is set after an immediate build as well, so that box only serves until the
        // post-update builds again from the settled values.
        m_needsRebuild = 1;
    }
    // OnPropertyChanged returns before its boost branch while the text is loading, so a boost that
    // came with the loaded values is applied here.
    SetColourBoostToEffect();
}

// Tells whether a property shapes the built box or string, so that changing it calls for a new
// one. Content properties such as "text" are left out because they go through HandleTextChanged
// instead. The entry must not be null, since its name is read once no pointer matches.
bool ComponentText::IsRebuildProperty(const UIPropertyMapEntryGeneric* entry) const
{
    // The entries belong to this one component, so the list is filled on each call. A static list
    // would keep the pointers of the first text that asked, and no other text would ever match.
    const UIPropertyMapEntryGeneric* const rebuilds[] = {
        m_fontSize.GetEntry(),          m_marginsTop.GetEntry(),          m_marginsBottom.GetEntry(),
        m_marginsLeft.GetEntry(),       m_marginsRight.GetEntry(),        m_dropShadowStyle.GetEntry(),
        m_softShadowOffset.GetEntry(),  m_strokeSize.GetEntry(),          m_strokeColour.GetEntry(),
        m_softShadowSize.GetEntry(),    m_softShadowColour.GetEntry(),    m_innerGlowSize.GetEntry(),
        m_innerGlowColour.GetEntry(),   m_horizontalSpacing.GetEntry(),   m_fontName.GetEntry(),
        m_useGradient.GetEntry(),       m_insideColour.GetEntry(),        m_outsideColour.GetEntry(),
        m_useMetallicGradient.GetEntry(), m_metallicColourA.GetEntry(),   m_metallicColourB.GetEntry(),
        m_metallicColourC.GetEntry(),   m_metallicColourD.GetEntry(),     m_maxLines.GetEntry(),
        m_bevelEnabled.GetEntry(),      m_bevelSize.GetEntry(),           m_bevelDepth.GetEntry(),
        m_bevelAzimuth.GetEntry(),      m_bevelZenith.GetEntry(),         m_bevelColourA.GetEntry(),
        m_bevelColourB.GetEntry(),      m_radius.GetEntry(),              m_maxArcDegrees.GetEntry(),
        m_confineToHeight.GetEntry(),   m_confineToWidth.GetEntry(),      m_clip.GetEntry(),
        m_verticalSpacing.GetEntry(),   m_colourisation.GetEntry(),       m_alignToFontMeshBounds.GetEntry(),
        m_autoSizeWidthToText.GetEntry(), m_autoSizeHeightToText.GetEntry(), m_maxAutoSizeWidth.GetEntry(),
        m_secondStrokeSize.GetEntry(),  m_secondStrokeColour.GetEntry(),  m_secondStrokeOffset.GetEntry(),
    };
    for (const UIPropertyMapEntryGeneric* rebuild : rebuilds)
        if (entry == rebuild)
            return true;
    // Width and height are not among this class's own properties, so they are recognised by name,
    // with case counting.
    const AsciiString& name = entry->GetName().GetValue();
    return name.Equals(AsciiString("width")) || name.Equals(AsciiString("height"));
}

// The order of the steps matters. Derived values and layout come first and run even while loading,
// then the load check, then the boost, then the check for a pending rebuild, and last the branches
// that mark new work.
void ComponentText::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentVisual::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // The name is turned into a mode once, so that OnAbsoluteColourChanged has only a number to
    // test.
    if (entry == m_colourisation.GetEntry())
        m_colourisationMode = BakedStringTTF::TextColourisation::StringToEnum(m_colourisation.GetValue()._GetPtr());
    // The auto-size switches count as alignment changes too, because UpdateAlignment lets them
    // override what the alignment says.
    const bool autoSize = entry == m_autoSizeWidthToText.GetEntry() || entry == m_autoSizeHeightToText.GetEntry();
    if (entry == m_alignment.GetEntry() || autoSize)
    {
        m_renderTarget.SetDirty();
        UpdateAlignment();
    }
    // These can change the text's own size, so the parent has to place its children again as well.
    if (autoSize || entry == m_maxAutoSizeWidth.GetEntry())
    {
        m_renderTarget.SetDirty();
        InvalidateLayout();
        InvalidateParentLayout();
    }
    if (!IsLoaded())
        return;
    if (entry == m_localiseText.GetEntry() || entry == m_stringTable.GetEntry())
        SetEditorHeaderDirty();
    // The boost never rebuilds, so a rebuild already pending must not swallow it.
    if (entry == m_colourBoost.GetEntry())
    {
        SetColourBoostToEffect();
        m_renderTarget.SetDirty();
    }
    // With a rebuild pending, nothing below runs. A change that must take effect even then has to
    // be handled above this line, as the boost is. A new alignment usually stops here too, since
    // UpdateAlignment has just asked for the rebuild.
    if (m_needsRebuild == 1)
        return;
    if (entry == GetEnabledEntry())
    {
        m_clippingDirty = 1;
        // A disabled text needs no picture, so its target is given empty bounds. The dirty mark
        // keeps the old picture from passing as current when the text is enabled again.
        if (!IsEnabled() && IsUseRenderTargetEnabled())
        {
            m_renderTarget.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 0, 0));
            m_renderTarget.SetDirty();
        }
    }
    // Whether a target is used is one of the inputs a curved string is built from, so switching it
    // needs a new build and not just a redraw.
    if (entry == m_useRenderTarget.GetEntry())
    {
        m_clippingDirty = 1;
        m_needsRebuild = 1;
        m_renderTarget.SetDirty();
    }
    // These change what the text says and not how it looks, so they mark the text alone and leave
    // m_needsRebuild as it is.
    if (entry == m_text.GetEntry() || entry == m_localiseText.GetEntry() || entry == m_stringTable.GetEntry() ||
        entry == m_valueType.GetEntry() || entry == m_decimalPlaces.GetEntry())
        HandleTextChanged();
    if (IsRebuildProperty(entry))
    {
        m_needsRebuild = 1;
        m_renderTarget.SetDirty();
    }
    if (entry == m_loadTextAsync.GetEntry())
        m_needsRebuild = 1;
}

void ComponentText::HandleTextChanged()
{
    // Only marks are set, so several changes in a row leave a single update to do.
    m_textDirty = 1;
    m_renderTarget.SetDirty();
}

// Turns the alignment's name into bits: 4 is top, 8 bottom and 12 the vertical centre, while 1 is
// left, 2 right and 3 the horizontal centre. "textbox" sets 0x20 instead of a horizontal side.
// "BottomRight" gives 8 | 2 = 10, and "TopCenter" gives 4 | 3 = 7.
void ComponentText::UpdateAlignment()
{
    m_alignmentFlags = 15;
    const bool autoWidth = m_autoSizeWidthToText.GetValue();
    const bool autoHeight = m_autoSizeHeightToText.GetValue();
    // A box fitted to its text both ways has no spare room to align in, so it is fixed at top
    // left, 4 | 1 = 5, whatever the alignment says. No rebuild is marked here: a changed alignment
    // alters nothing, and a changed auto-size switch is marked through IsRebuildProperty.
    if (autoWidth && autoHeight)
    {
        m_alignmentFlags = 5;
        return;
    }
    const char* at = m_alignment.GetValue()._GetPtr();
    int result = 0;
    // The vertical word is tried first, so a lone "center" is taken as vertical and gives 12 with
    // no horizontal bits.
    if (Consume(at, "top"))
        result = 4;
    else if (Consume(at, "bottom"))
        result = 8;
    else if (Consume(at, "center") || Consume(at, "centre"))
        result = 12;
    if (Consume(at, "left"))
        result |= 1;
    else if (Consume(at, "right"))
        result |= 2;
    else if (Consume(at, "center") || Consume(at, "centre"))
        result |= 3;
    else if (Consume(at, "textbox"))
        result |= 0x20;
    // An automatic width forces left and keeps only the vertical bits: "CenterRight" goes from 14
    // to 12 | 1 = 13. The 0x20 of "textbox" is dropped too.
    if (autoWidth)
        result = (result & 0x0C) | 1;
    // An automatic height forces top and keeps only the horizontal bits, so "BottomRight" goes
    // from 10 to 2 | 4 = 6. Without it, a result of 0 means nothing was recognised, and the 15 set
    // at the start stands.
    if (autoHeight)
        m_alignmentFlags = (result & 3) | 4;
    else if (result != 0)
        m_alignmentFlags = result;
    m_needsRebuild = 1;
}

const std::vector<AsciiString>& ComponentText::GetAlignmentDropDownEntries()
{
    // Each entry has to be something UpdateAlignment can parse, vertical word first; its case does
    // not matter there. The list is made once and lives as long as the program, so callers may
    // keep the reference.
    static const std::vector<AsciiString> s_entries = {
        AsciiString("TopLeft"),      AsciiString("TopCenter"),    AsciiString("TopRight"),   AsciiString("CenterLeft"),
        AsciiString("CenterCenter"), AsciiString("CenterRight"),  AsciiString("BottomLeft"), AsciiString("BottomCenter"),
        AsciiString("BottomRight"),  AsciiString("TextBox")};
    return s_entries;
}

void ComponentText::OnAbsoluteColourChanged()
{
    // Inline colours are baked into the glyphs; plain text takes the colour as it draws.
    if (m_colourisationMode == 0)
        return;
    m_needsRebuild = 1;
    m_renderTarget.SetDirty();
}

void ComponentText::OnReset()
{
    ComponentVisual::OnReset();
    m_needsRebuild = 1;
}

GameCore::GameCoreEntity* ComponentText::Clone() const
{
    GameCore::GameCoreEntity* entity = ComponentVisual::Clone();
    ComponentText* clone = TryCast<ComponentText>(entity);
    // If the base made something that is not a text, it is handed back as it is.
    if (clone == nullptr)
        return entity;
    // Only plain values are copied. The box, the curved string, the boost effect and the jobs stay
    // with this text, because its destructor releases them and a shared pointer would be released
    // twice.
    clone->m_alignmentFlags = m_alignmentFlags;
    clone->m_builtFontName = m_builtFontName;
    clone->m_builtFontSize = m_builtFontSize;
    clone->m_builtWidth = m_builtWidth;
    clone->m_builtHeight = m_builtHeight;
    clone->m_builtAlignment = m_builtAlignment;
    clone->m_builtMaxLines = m_builtMaxLines;
    clone->m_builtVerticalSpacing = m_builtVerticalSpacing;
    return entity;
}

// Decides which properties a style may carry. Content such as "text", "stringtable" or
// "decimalPlaces" is not listed and is left to the base's answer. The names are compared without
// regard to case, and a new styled property has to be added by hand.
bool ComponentText::IsPropertyIncludedInStyle(const AsciiString& name) const
{
    static const char* const c_styled[] = {
        "radius", "fontName", "fontSize", "maxLines", "insideColour", "outsideColour", "verticalSpacing",
        "horizontalSpacing", "dropShadowStyle", "strokeSize", "strokeColour", "softShadowSize", "softShadowColour",
        "softShadowOffset", "innerGlowSize", "innerGlowColour", "bevelEnabled", "bevelSize", "bevelDepth",
        "bevelAzimuth", "bevelZenith", "bevelColourA", "bevelColourB", "alignment", "useGradient", "clip",
        "confineToHeight", "confineToWidth", "MaxArcDegrees", "useMetallicGradient", "metallicColourA",
        "metallicColourB", "metallicColourC", "metallicColourD", "marginsTop", "marginsBottom", "marginsLeft",
        "marginsRight", "alignToFontMeshBounds", "colourisation", "autoSizeWidthToText", "autoSizeHeightToText",
        "maxAutoSizeWidth", "useRenderTarget", "secondStrokeSize", "secondStrokeColour", "secondStrokeOffset"};
    for (const char* styled : c_styled)
        if (name.EqualsI(AsciiString(styled)))
            return true;
    return ComponentVisual::IsPropertyIncludedInStyle(name);
}

void ComponentText::SetGlyphTransformDelegate(const Delegate1<void, GlyphQuad&>& transform)
{
    m_glyphTransformDelegate = transform;
    // The fields are tested directly because the getters give null unless the state is Ready. A
    // box or string still on show while its replacement bakes therefore gets the new transform
    // too.
    if (m_fancyString != nullptr)
        m_fancyString->SetTransformDelegate(m_glyphTransformDelegate);
    if (m_bakedBox != nullptr)
        m_bakedBox->SetTransformDelegate(m_glyphTransformDelegate);
}
} // namespace Plinth
