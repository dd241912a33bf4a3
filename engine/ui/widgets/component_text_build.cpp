// Building a text's box or curved string, at once or on a worker, placing it in the component and
// sizing the component to it.
#include "engine/ui/widgets/component_text.h"

#include "engine/core/data_change_scope.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>
#include <string>

namespace Plinth
{
namespace
{
// Lays out a component's text and keeps its ownership and build state in step. A near-zero radius
// gives a BakedStringBox, any other radius a single FancyBakedString, and installing one frees
// whichever was there before. The state goes to Building at the start of a build and ends at
// Ready, or at NoBox when the font cannot be had; while it is Building, new builds and text
// updates return at once and leave their dirty flags set. An asynchronous build hands its result
// to a counted job, which lays it out in OnInvoke and passes it back through OnFinished to a
// Deliver method. PostUpdate drives the normal order: rebuild, new text, auto-sizing, then
// clipping.
constexpr float c_radiusEpsilon = 0.0001f;
constexpr float c_maxZenith = 1.570795f;
constexpr int c_unboundedExtent = 2048;

// Chooses between the two kinds of string wherever one is built or updated, so all those places
// must go on using the same test. The sign is ignored: 0.00005 is straight, while -5 is curved.
bool IsStraight(float radius)
{
    return std::fabs(radius) < c_radiusEpsilon;
}

// Gives null when there is no manager, and CachedTexturesScope then locks nothing.
CriticalSection* CachedTexturesLock()
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager != nullptr ? &manager->GetCachedTexturesLock() : nullptr;
}

// Holds the manager's cached-textures lock, when there is a manager: building and freeing glyphs
// touches the shared font caches.
class CachedTexturesScope
{
public:
    CachedTexturesScope() : m_lock(CachedTexturesLock())
    {
        if (m_lock != nullptr)
            m_lock->Enter();
    }
    ~CachedTexturesScope() { Release(); }
    // Lets the lock go before the scope ends. Clearing the pointer makes a second call, including
    // the one from the destructor, do nothing, so Leave runs once for each Enter.
    void Release()
    {
        if (m_lock != nullptr)
            m_lock->Leave();
        m_lock = nullptr;
    }
    CachedTexturesScope(const CachedTexturesScope&) = delete;
    CachedTexturesScope& operator=(const CachedTexturesScope&) = delete;

private:
    // Fetched once at construction, so the lock that is left is the one that was entered, even if
    // the current manager changes meanwhile.
    CriticalSection* m_lock;
};
} // namespace

namespace ComponentTextInternals
{
namespace InvokeTargets
{
namespace BakedBox
{
// Frees a box that was never delivered. After delivery m_box is null and the delete does nothing.
WorkingData::~WorkingData()
{
    delete m_box;
}

void WorkingData::InvokeLater()
{
    ScopedLock scoped(m_lock);
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // The component's own SmartPtr already refers to this job, so this second one relies on a
    // count kept inside the object. Both callbacks are bound through it rather than through a bare
    // this.
    const SmartPtr<WorkingData> self(this);
    const Lattice::Async::InvokeJob::Work work(self, &WorkingData::OnInvoke);
    const Lattice::Async::InvokeJob::Finished finished(self, &WorkingData::OnFinished);
    if (manager != nullptr)
        manager->InvokeAsync(work, finished);
    else
        Lattice::Async::InvokeAsync(work, finished);
}

// Holds the job's lock for the whole layout, so a Clear from another thread waits until the layout
// is done and cannot free the box under it. A job cleared before it starts finds no owner and does
// nothing.
void WorkingData::OnInvoke()
{
    ScopedLock scoped(m_lock);
    if (m_owner != nullptr && m_box != nullptr)
        m_box->Update();
}

void WorkingData::OnFinished(Lattice::Async::InvokeJobEventParameters&)
{
    ComponentText* owner = nullptr;
    BakedStringBox* box = nullptr;
    {
        ScopedLock scoped(m_lock);
        if (m_owner == nullptr || m_box == nullptr)
            return;
        owner = m_owner;
        box = m_box;
        // From here the local pointer is the only one to the box. The job gives up ownership, so
        // neither Clear nor the destructor can free what the component is about to install.
        m_box = nullptr;
    }
    // Delivered outside the job's lock: installing frees the old box under the cached-textures
    // lock, which a build holds while it starts a job. Delivery and detachment both run on the
    // main thread, so the owner cannot go in between.
    owner->DeliverBakedBox(box);
}

// Detaches the job from its component. With the owner gone, a later OnInvoke or OnFinished returns
// without touching the component, and an undelivered box is freed here.
void WorkingData::Clear()
{
    ScopedLock scoped(m_lock);
    m_owner = nullptr;
    delete m_box;
    m_box = nullptr;
}
} // namespace BakedBox

namespace FancyString
{
WorkingData::~WorkingData()
{
    delete m_result;
}

void WorkingData::InvokeLater()
{
    ScopedLock scoped(m_lock);
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    const SmartPtr<WorkingData> self(this);
    const Lattice::Async::InvokeJob::Work work(self, &WorkingData::OnInvoke);
    const Lattice::Async::InvokeJob::Finished finished(self, &WorkingData::OnFinished);
    if (manager != nullptr)
        manager->InvokeAsync(work, finished);
    else
        Lattice::Async::InvokeAsync(work, finished);
}

// Builds from m_data, the job's own copy of the settings, and not from the component's members,
// which may change meanwhile. The null test on m_result keeps a second call from leaking a first
// result.
void WorkingData::OnInvoke()
{
    ScopedLock scoped(m_lock);
    if (m_owner != nullptr && m_result == nullptr)
        m_result = ComponentText::CreateFancyBakedString(m_data);
}

// Takes the result out under the lock and delivers it after the lock is let go, in the same way as
// the box job.
void WorkingData::OnFinished(Lattice::Async::InvokeJobEventParameters&)
{
    ComponentText* owner = nullptr;
    FancyBakedString* result = nullptr;
    {
        ScopedLock scoped(m_lock);
        if (m_owner == nullptr || m_result == nullptr)
            return;
        owner = m_owner;
        result = m_result;
        m_result = nullptr;
    }
    owner->DeliverFancyString(result);
}

// Cuts the tie to the component and frees a string that was built but not delivered; callbacks
// that still arrive find no owner.
void WorkingData::Clear()
{
    ScopedLock scoped(m_lock);
    m_owner = nullptr;
    delete m_result;
    m_result = nullptr;
}
} // namespace FancyString
} // namespace InvokeTargets
} // namespace ComponentTextInternals

// --- Fonts ---------------------------------------------------------------------------------------

FontCacheObjectTTF* ComponentText::GetFontCache(const AsciiString& name)
{
    if (name.IsEmpty())
        return nullptr;
    return FontInterface::GetInstance()->LoadFontCacheObject(name);
}

bool ComponentText::GetFontExists(const AsciiString& name)
{
    return !name.IsEmpty() && FontInterface::GetInstance()->GetFontExists(name);
}

// Picks the font in a fixed order: the manager's override, then the component's own font if it is
// not blank and exists, then the manager's default. The override and the default are returned
// without an existence test, so builders call CheckFontExists first. With no manager and no usable
// own font the name is empty, which GetFontExists reports as missing.
AsciiString ComponentText::GetFinalFontName() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager != nullptr && !manager->GetFontNameOverride().IsEmpty())
        return manager->GetFontNameOverride();
    const AsciiString& own = m_fontName.GetValue();
    if (!own.Trim().IsEmpty() && GetFontExists(own))
        return own;
    return manager != nullptr ? manager->GetDefaultFontName() : AsciiString();
}

bool ComponentText::CheckFontExists() const
{
    return GetFontExists(GetFinalFontName());
}

// --- Box size and placement ----------------------------------------------------------------------

float ComponentText::GetTextBoxWidth() const
{
    // -1 means that the text decides the width. Otherwise the margins come off and the result is
    // held at 1 or more: a width of 200 with margins of 10 and 10 gives 180, and a width of 15
    // with the same margins gives 1.
    if (m_autoSizeWidthToText.GetValue())
        return -1.0f;
    const float width = GetWidth() - float(m_marginsLeft.GetValue()) - float(m_marginsRight.GetValue());
    return width > 1.0f ? width : 1.0f;
}

float ComponentText::GetTextBoxHeight() const
{
    if (m_autoSizeHeightToText.GetValue())
        return -1.0f;
    const float height = GetHeight() - float(m_marginsTop.GetValue()) - float(m_marginsBottom.GetValue());
    return height > 1.0f ? height : 1.0f;
}

void ComponentText::GetMargins(int& left, int& top, int& right, int& bottom) const
{
    left = m_marginsLeft.GetValue();
    top = m_marginsTop.GetValue();
    right = m_marginsRight.GetValue();
    bottom = m_marginsBottom.GetValue();
}

// Places the text relative to the component's origin. Vertical alignment is worked out here only
// when m_alignToFontMeshBounds is off; when it is on, CreateBakedBox passes the alignment flags to
// the box unchanged, and adding an offset as well would align the text twice.
_Vector3<float> ComponentText::GetTextboxPosition() const
{
    if (!HasDrawableText())
        return _Vector3<float>(0.0f, 0.0f, 0.0f);
    const float h = GetTextBoxHeight();
    float offset = 0.0f;
    if (!m_alignToFontMeshBounds.GetValue())
    {
        // Stands in for the height when there is no box to measure, as with a curved string.
        float textHeight = 30.0f;
        if (m_bakedBox != nullptr)
        {
            const size_t count = m_bakedBox->GetLines().size();
            const int lines = count > 0 ? int(count) : 1;
            // The first line has its own spacing and each further line adds the normal one. With
            // 40 for the first, 50 for the others and three lines, the height is 40 + 2 * 50 =
            // 140; in a box 200 high the offset is then 60 for value 8 and 30 for value 12.
            textHeight = float(m_bakedBox->GetCurrentFirstLineVerticalSpacing() +
                               (lines - 1) * m_bakedBox->GetCurrentVerticalSpacing());
        }
        // Flags of exactly 0x20 are treated as 12, the centred case. For other flags just the two
        // bits of 0x0C count, and values 0 and 4 leave the offset at zero.
        const int vertical = m_alignmentFlags == 0x20 ? 12 : (m_alignmentFlags & 0x0C);
        if (vertical == 8)
            offset = h - textHeight;
        else if (vertical == 12)
            offset = h * 0.5f - textHeight * 0.5f;
    }
    const _Vector3<float> origin = GetOriginFromPosition();
    return _Vector3<float>(float(m_marginsLeft.GetValue()) - origin.x,
                           float(m_marginsTop.GetValue()) + offset - origin.y, -origin.z);
}

// --- Building ------------------------------------------------------------------------------------

bool ComponentText::GetLastLineGlyphs(const std::vector<GlyphTTF*>*& glyphs, float& lineX,
                                      PlinthRectangleT<int>& boxBounds)
{
    // Both outputs are reset first, and boxBounds is written only on success. A true result can
    // still come with null glyphs, when the last line has no body or no glyphs, so callers must
    // test the pointer. The glyphs belong to the box's line and must not be kept past a change to
    // the box.
    glyphs = nullptr;
    lineX = 0.0f;
    BakedStringBox* box = GetBakedStringBox();
    if (box == nullptr)
        return false;
    // The lines are read only after an update, so that pending text or settings are already laid
    // out in them.
    box->Update();
    if (box->GetLines().empty())
        return false;
    const FancyBakedString* line = box->GetLines().back();
    lineX = line->GetLineOffset().x;
    const BakedStringTTF* body = line->GetBody();
    if (body != nullptr && !body->GetGlyphs().empty())
        glyphs = &body->GetGlyphs();
    boxBounds = box->GetBounds();
    return true;
}

// Returns during a build without clearing m_needsRebuild, so PostUpdate asks again on later frames
// until the running job has delivered. Otherwise the flag is cleared once the build is started,
// even if an asynchronous result is still to come.
void ComponentText::RecreateTextBox()
{
    if (m_textBoxState == Building)
        return;
    if (IsStraight(m_radius.GetValue()))
        CreateBakedBox(m_loadTextAsync.GetValue());
    else
        CreateFancyString(m_loadTextAsync.GetValue());
    m_needsRebuild = 0;
    MarkClippingChanged();
}

// Builds on the calling thread whatever m_loadTextAsync says, so unless the font is missing the
// text is ready when InitAsync returns.
void ComponentText::PerformCreateTextBoxNow()
{
    if (m_textBoxState == Building)
        return;
    if (IsStraight(m_radius.GetValue()))
        CreateBakedBox(false);
    else
        CreateFancyString(false);
    m_needsRebuild = 0;
    m_createdDuringInit = 1;
}

void ComponentText::CreateBakedBox(bool async)
{
    if (m_textBoxState == Building)
        return;
    // Set before any work. Each early exit below must put the state back to NoBox, since a state
    // left at Building would block all later builds; the asynchronous path leaves it so until
    // FinishInstall.
    m_textBoxState = Building;
    if (!CheckFontExists())
    {
        UnloadBakedBox();
        m_textBoxState = NoBox;
        return;
    }
    // Held through the synchronous path too, where SetBakedBox reaches UnloadBakedBox and enters
    // the same lock again. The lock must therefore allow a second entry by the thread that holds
    // it.
    CachedTexturesScope locked;
    m_builtFontName = GetFinalFontName();
    m_builtFontSize = m_fontSize.GetValue();
    // Records the inputs of this build. With auto-sizing on, the recorded width or height is -1,
    // so the settings below take a real limit instead of this value.
    m_builtWidth = int(GetTextBoxWidth());
    m_builtHeight = int(GetTextBoxHeight());
    m_builtAlignment = m_alignmentFlags;
    m_builtMaxLines = m_maxLines.GetValue();
    m_builtVerticalSpacing = m_verticalSpacing.GetValue();
    FontCacheObjectTTF* face = GetFontCache(m_builtFontName);
    if (face == nullptr)
    {
        m_textBoxState = NoBox;
        return;
    }
    ++m_buildCount;
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    BakedStringBoxSettings settings;
    settings.m_face = face;
    settings.m_pointSize = m_builtFontSize;
    // An auto-sized width is still bounded, by the component's maximum if that is at least 1 and
    // by 2048 otherwise: a maximum of 300 gives 300, and 0 gives 2048.
    if (m_autoSizeWidthToText.GetValue())
        settings.m_width = m_maxAutoSizeWidth.GetValue() >= 1 ? m_maxAutoSizeWidth.GetValue() : c_unboundedExtent;
    else
        settings.m_width = m_builtWidth;
    settings.m_height = m_autoSizeHeightToText.GetValue() ? c_unboundedExtent : m_builtHeight;
    // Unless aligned to mesh bounds, the vertical bits 0x0C are dropped and 0x40 is set, because
    // GetTextboxPosition adds the vertical offset itself. Flags of 0x0A become 0x42: the 0x02 bit
    // survives, the 0x08 bit does not.
    const int alignment =
        m_alignToFontMeshBounds.GetValue() ? m_builtAlignment : ((m_builtAlignment & ~0x4C) | 0x40);
    settings.m_alignment = FontAlignment::Type(uint32_t(alignment));
    settings.m_maxLines = m_builtMaxLines;
    settings.m_verticalSpacing = m_builtVerticalSpacing;
    settings.m_allowedPointSizes =
        manager != nullptr && !manager->GetBakedTextValues().empty() ? &manager->GetBakedTextValues() : nullptr;

    BakedStringBox* box = new BakedStringBox(settings);
    box->SetTransformDelegate(m_glyphTransformDelegate);
    box->SetFirstLineFlushWithTop(true);
    box->SetColourisationEnabled(BakedStringTTF::TextColourisation::ColourisationMode(m_colourisationMode));
    // The colour table is filled before the text is set below, and only if the box really has a
    // colourisation object.
    if (m_colourisationMode == BakedStringTTF::TextColourisation::ColourisationMode_Colourise && manager != nullptr &&
        box->GetColourisation() != nullptr)
    {
        for (const auto& mapping : manager->GetConfiguration().m_colourMappings)
            box->GetColourisation()->AddColourToTable(mapping.first, mapping.second);
    }
    box->SetHorizontalLineSpacing(m_horizontalSpacing.GetValue());
    if ((m_alignmentFlags & 0x20) != 0 || !m_confineToWidth.GetValue())
        box->DisableFitToSize();
    UpdateTextInternal(*box, GetDisplayedString(), m_confineToWidth.GetValue(), m_confineToHeight.GetValue(),
                       m_autoSizeHeightToText.GetValue(), m_fontSize.GetValue());
    UpdateGradientsInternal(*box);
    UpdateTextEffectsInternal(*box);
    // Both settle with the box: whatever was asked for is in it now.
    m_textDirty = 0;

    if (async)
    {
        // No build starts while one runs, so the previous job has already delivered.
        m_bakedBoxJob = SmartPtr<ComponentTextInternals::InvokeTargets::BakedBox::WorkingData>(
            new ComponentTextInternals::InvokeTargets::BakedBox::WorkingData(this, box));
        // Queued once the cached-textures lock is let go, so the job's lock is never taken inside it.
        locked.Release();
        m_bakedBoxJob->InvokeLater();
        return;
    }
    // Laid out before it is installed, so the state never says Ready for a box whose lines are
    // still pending.
    box->Update();
    SetBakedBox(box);
    m_textBoxState = Ready;
    m_renderTarget.SetDirty();
    MarkClippingChanged();
    m_clippingDirty = 1;
}

// Used for a new box and for new words in an existing one. Confining to height counts only
// together with confining to width, and is left out when the height follows the text, as there is
// then no fixed height to fit into.
void ComponentText::UpdateTextInternal(BakedStringBox& box, const AsciiString& text, bool confineToWidth,
                                       bool confineToHeight, bool autoSizeHeight, float fontSize)
{
    // Emptied first so that the same text is laid out again.
    box.SetText("");
    box.SetText(text._GetPtr());
    box.SetFontSize(fontSize);
    if (!confineToWidth)
    {
        box.DisableFitToSize();
        return;
    }
    if (confineToHeight && !autoSizeHeight)
        box.FitIntoVerticalBounds();
}

// The plain gradient wins if both kinds are switched on, and white is set when neither is, so each
// call settles the colour completely. The overload for curved strings keeps the same precedence.
void ComponentText::UpdateGradientsInternal(BakedStringBox& box) const
{
    if (m_useGradient.GetValue())
        box.SetGradient(m_outsideColour.GetValue(), m_insideColour.GetValue(), true);
    else if (m_useMetallicGradient.GetValue())
        box.SetMetallicGradient(m_metallicColourA.GetValue(), m_metallicColourB.GetValue(), m_metallicColourC.GetValue(),
                                m_metallicColourD.GetValue(), true);
    else
        box.SetColour(Colour::White, true);
}

void ComponentText::UpdateTextEffectsInternal(BakedStringBox& box) const
{
    box.SetStroke(m_strokeSize.GetValue(), m_strokeColour.GetValue());
    box.SetSecondStroke(m_secondStrokeSize.GetValue(), m_secondStrokeColour.GetValue(), m_secondStrokeOffset.GetValue());
    box.SetShadow(m_softShadowSize.GetValue(), m_softShadowColour.GetValue(), m_softShadowOffset.GetValue(),
                  m_dropShadowStyle.GetValue());
    box.SetInnerGlow(m_innerGlowSize.GetValue(), m_innerGlowColour.GetValue());
    if (m_bevelEnabled.GetValue())
    {
        float zenith = m_bevelZenith.GetValue();
        // Clamped to the range 0 to c_maxZenith, which is just below half of pi: -0.5 becomes 0
        // and 2.0 becomes 1.570795.
        zenith = zenith < 0.0f ? 0.0f : (zenith > c_maxZenith ? c_maxZenith : zenith);
        box.SetBevel(m_bevelSize.GetValue(), m_bevelDepth.GetValue(), m_bevelAzimuth.GetValue(), zenith,
                     m_bevelColourA.GetValue(), m_bevelColourB.GetValue());
    }
    else
        box.SetBevel(0.0f, 0.0f, 0.0f, 0.0f, Colour::White, Colour::White);
}

// Copies everything a curved build needs into data, so that CreateFancyBakedString can run on a
// worker without reading the component. Returns false when the font could not be loaded, and the
// caller must then not build.
bool ComponentText::PopulateFancyBakedStringAsyncData(ComponentTextInternals::FancyBakedStringAsyncData& data)
{
    data.text = GetDisplayedString();
    data.maxArcDegrees = m_maxArcDegrees.GetValue();
    data.useRenderTarget = IsUseRenderTargetEnabled();
    data.baseColour = Colour::White;
    data.useGradient = m_useGradient.GetValue();
    if (data.useGradient)
    {
        data.gradientColour1 = m_outsideColour.GetValue();
        data.gradientColour2 = m_insideColour.GetValue();
    }
    data.useMetallicGradient = m_useMetallicGradient.GetValue();
    // Copied only when they will be used, since a plain gradient takes precedence in
    // UpdateGradientsInternal.
    if (data.useMetallicGradient && !data.useGradient)
    {
        data.metallicColours[0] = m_metallicColourA.GetValue();
        data.metallicColours[1] = m_metallicColourB.GetValue();
        data.metallicColours[2] = m_metallicColourC.GetValue();
        data.metallicColours[3] = m_metallicColourD.GetValue();
    }
    data.fontCache = GetFontCache(GetFinalFontName());
    data.glyphTransform = m_glyphTransformDelegate;
    FancyBakedStringDefinition& d = data.definition;
    d.m_pointSize = m_fontSize.GetValue();
    d.m_colour = Colour::White;
    d.m_letterSpacing = m_horizontalSpacing.GetValue();
    d.m_arcRadius = m_radius.GetValue();
    d.m_strokeSize = m_strokeSize.GetValue();
    d.m_strokeColour = m_strokeColour.GetValue();
    d.m_shadowSize = m_softShadowSize.GetValue();
    d.m_shadowColour = m_softShadowColour.GetValue();
    d.m_innerGlowSize = m_innerGlowSize.GetValue();
    d.m_innerGlowColour = m_innerGlowColour.GetValue();
    d.m_shadowStyle = m_dropShadowStyle.GetValue();
    d.m_bevelSize = m_bevelSize.GetValue();
    d.m_bevelDepth = m_bevelDepth.GetValue();
    d.m_bevelAzimuth = m_bevelAzimuth.GetValue();
    d.m_bevelZenith = m_bevelZenith.GetValue();
    d.m_bevelColourA = m_bevelColourA.GetValue();
    d.m_bevelColourB = m_bevelColourB.GetValue();
    d.m_colourisation = nullptr;
    d.m_secondStrokeSize = m_secondStrokeSize.GetValue();
    d.m_secondStrokeColour = m_secondStrokeColour.GetValue();
    d.m_secondStrokeOffset = m_secondStrokeOffset.GetValue();
    return data.fontCache != nullptr;
}

void ComponentText::CreateFancyString(bool async)
{
    if (m_textBoxState == Building)
        return;
    m_textBoxState = Building;
    if (!CheckFontExists())
    {
        UnloadBakedBox();
        m_textBoxState = NoBox;
        return;
    }
    ComponentTextInternals::FancyBakedStringAsyncData data;
    if (!PopulateFancyBakedStringAsyncData(data))
    {
        m_textBoxState = NoBox;
        return;
    }
    CachedTexturesScope locked;
    ++m_buildCount;
    // Cleared before the job is queued, so a change that arrives during the build sets the flags
    // anew and is not lost when the result is delivered.
    m_needsRebuild = 0;
    m_textDirty = 0;
    if (async)
    {
        m_fancyStringJob = SmartPtr<ComponentTextInternals::InvokeTargets::FancyString::WorkingData>(
            new ComponentTextInternals::InvokeTargets::FancyString::WorkingData(this, data));
        locked.Release();
        m_fancyStringJob->InvokeLater();
        return;
    }
    SetBakedBox(CreateFancyBakedString(data));
    m_textBoxState = Ready;
    m_renderTarget.SetDirty();
    MarkClippingChanged();
    m_clippingDirty = 1;
}

// Builds the string from data alone and gives ownership to the caller. If the text would run past
// the allowed arc, it first lowers the point size and adjusts the radius, writing both back into
// data.definition.
FancyBakedString* ComponentText::CreateFancyBakedString(ComponentTextInternals::FancyBakedStringAsyncData& data)
{
    FancyBakedStringDefinition& d = data.definition;
    if (data.maxArcDegrees >= 1 && !IsStraight(d.m_arcRadius) && !data.text.IsEmpty() && data.fontCache != nullptr)
    {
        // Arc length is the angle in radians times the radius: 180 degrees on a radius of 100
        // allows about 314.
        const float longest = float(data.maxArcDegrees) * (3.14159265f / 180.0f) * std::fabs(d.m_arcRadius);
        std::string line = data.text._GetPtr();
        std::string rest;
        float width = 0.0f;
        bool broke = false;
        int consumed = 0;
        // Called for its measured width; the split-off text, the break flag and the consumed count
        // are not used afterwards.
        BakedStringTTF::FitStringToWidth(data.fontCache, line, rest, d.m_pointSize, d.m_letterSpacing, -1.0f, width,
                                         broke, consumed);
        if (width > longest && longest > 0.0f)
        {
            // Scales the size by the overshoot. Text 628 wide against 314 allowed is twice too
            // long, so size 40 becomes 20. The radius then grows away from zero by the 20 points
            // lost, from 100 to 120 or from -100 to -120; the sign keeps the direction of the
            // curve.
            const float size = d.m_pointSize / (width / longest);
            const float sign = d.m_arcRadius > 0.0f ? 1.0f : -1.0f;
            d.m_arcRadius += std::fabs(d.m_pointSize - size) * sign;
            d.m_pointSize = size;
        }
    }
    FancyBakedString* string = new FancyBakedString(data.fontCache, data.text._GetPtr(), d, 0, data.glyphTransform);
    UpdateGradientsInternal(*string, data);
    return string;
}

void ComponentText::UpdateGradientsInternal(FancyBakedString& string,
                                            const ComponentTextInternals::FancyBakedStringAsyncData& data)
{
    if (data.useGradient)
        string.ApplyGradient(data.gradientColour1, data.gradientColour2);
    else if (data.useMetallicGradient)
        string.ApplyMetallicGradient(data.metallicColours[0], data.metallicColours[1], data.metallicColours[2],
                                     data.metallicColours[3]);
    else
        string.ApplyGradient(data.baseColour);
    // Comes after the gradient and takes the top byte of the 32-bit colour as the alpha, so
    // 0x80FFFFFF would give 128.
    string.ApplyAlpha(uint8_t(data.baseColour.PlatformColour() >> 24));
}

// Takes ownership of the box. Passing the installed box again must return early, because the
// unload below would free it and leave m_bakedBox dangling. A null box passes the test and simply
// unloads.
void ComponentText::SetBakedBox(BakedStringBox* box)
{
    if (box != nullptr && box == m_bakedBox)
        return;
    UnloadBakedBox();
    m_clippingDirty = 1;
    m_boxClipped = 0;
    m_renderTarget.SetDirty();
    m_bakedBox = box;
}

void ComponentText::SetBakedBox(FancyBakedString* string)
{
    if (string != nullptr && string == m_fancyString)
        return;
    UnloadBakedBox();
    m_clippingDirty = 1;
    m_renderTarget.SetDirty();
    m_fancyString = string;
}

// Frees both kinds of string, which is what keeps a box and a curved string from being installed
// together. Pointers obtained from either are invalid afterwards.
void ComponentText::UnloadBakedBox()
{
    CachedTexturesScope locked;
    delete m_fancyString;
    m_fancyString = nullptr;
    delete m_bakedBox;
    m_bakedBox = nullptr;
}

// The closing steps of an asynchronous build, matching those at the end of the synchronous paths;
// a change to one needs the same change in the others.
void ComponentText::FinishInstall()
{
    m_textBoxState = Ready;
    m_renderTarget.SetDirty();
    MarkClippingChanged();
    m_clippingDirty = 1;
}

void ComponentText::DeliverBakedBox(BakedStringBox* box)
{
    SetBakedBox(box);
    FinishInstall();
}

void ComponentText::DeliverFancyString(FancyBakedString* string)
{
    SetBakedBox(string);
    FinishInstall();
}

// Does nothing unless the state is Ready, and then keeps m_textDirty set, so words changed during
// a build are applied by a later PostUpdate. A straight text reuses its box; a curved one is built
// again, as its size and radius may depend on the words.
void ComponentText::UpdateText()
{
    if (m_textBoxState != Ready)
        return;
    if (IsStraight(m_radius.GetValue()))
    {
        if (m_bakedBox != nullptr)
        {
            UpdateTextInternal(*m_bakedBox, GetDisplayedString(), m_confineToWidth.GetValue(),
                               m_confineToHeight.GetValue(), m_autoSizeHeightToText.GetValue(), m_fontSize.GetValue());
            MarkClippingChanged();
            // New text has new bounds: whether it lies inside, across or outside its clip is
            // decided again, and the box is given its clip hulls again.
            m_clippingDirty = 1;
        }
    }
    else
        RecreateTextBox();
    m_textDirty = 0;
    m_renderTarget.SetDirty();
}

void ComponentText::UpdateAutoSizing()
{
    const bool autoWidth = m_autoSizeWidthToText.GetValue();
    const bool autoHeight = m_autoSizeHeightToText.GetValue();
    // A curved text has no box and so is not sized to its words.
    if (m_textBoxState != Ready || !(autoWidth || autoHeight) || m_bakedBox == nullptr)
        return;
    m_bakedBox->Update();
    const PlinthRectangleT<int> bounds = m_bakedBox->GetBounds();
    if (autoWidth)
    {
        // Bounds from 0 to 120 with margins of 5 and 5 give a width of 130. The height below is
        // top minus bottom, since the bounds have y pointing up.
        const float width = float(bounds.right - bounds.left + m_marginsLeft.GetValue() + m_marginsRight.GetValue());
        SetWidth(width > 1.0f ? width : 1.0f);
    }
    if (autoHeight)
    {
        const float height = float(bounds.top - bounds.bottom + m_marginsTop.GetValue() + m_marginsBottom.GetValue());
        SetHeight(height > 1.0f ? height : 1.0f);
    }
}

// Brings the size up to date without waiting for PostUpdate. If the build goes to a worker, the
// state is still Building at the last step and the size stays as it was until a later call.
void ComponentText::ForceUpdateAutoSizing()
{
    if (m_needsRebuild == 1 || (m_bakedBox == nullptr && m_fancyString == nullptr))
        RecreateTextBox();
    if (m_textDirty == 1)
        UpdateText();
    UpdateAutoSizing();
}

// --- Frame and loading ---------------------------------------------------------------------------

void ComponentText::Update(float dt)
{
    ComponentVisual::Update(dt);
    // A font refresh re-bakes every string at its next draw, without the clipping the box gave its
    // lines: the clipping is given again in this update and in the one after that draw, and a
    // cached picture is drawn again.
    const uint32_t refreshes = FontInterface::GetInstance()->GetRefreshCount();
    if (refreshes != m_seenFontRefreshes)
    {
        m_seenFontRefreshes = refreshes;
        m_reclipsAfterRefresh = 2;
        m_renderTarget.SetDirty();
    }
    if (m_reclipsAfterRefresh > 0)
    {
        --m_reclipsAfterRefresh;
        m_clippingDirty = 1;
        MarkClippingChanged();
    }
    if (!GetIsOnScreen() || !IsVisible())
        return;
    const int32_t changed = GetTransformChanged() ? 1 : 0;
    // Also marks the first still frame after a movement, so the clip is settled at the final
    // place. For changes of 1, 1, 0, 0 the first three frames are marked and the last is not.
    if (changed != m_lastTransformChanged || changed == 1 || m_lastTransformChanged == 1)
        m_clippingDirty = 1;
    m_lastTransformChanged = changed;
}

void ComponentText::PostUpdate()
{
    ComponentVisual::PostUpdate();
    // New words are shaped, meshed and clipped again; what that allocates (fresh meshes to clip) is
    // booked to the rebuild. A clip redone for any other reason is the frame's own.
    const bool rebuilding = m_needsRebuild == 1 || m_textDirty == 1;
    {
        const DataChangeScope rebuild;
        if (m_needsRebuild == 1)
            RecreateTextBox();
        if (m_textDirty == 1)
            UpdateText();
        UpdateAutoSizing();
    }
    // Tested last, since the steps above can mark the clipping as changed and it must be cut from
    // the new layout and size.
    if (GetClippingChanged())
    {
        const DataChangeScope rebuild(rebuilding);
        UpdateClipping();
    }
}

void ComponentText::FinalLoad(int flags, std::vector<Component*>& texts)
{
    texts.push_back(this);
    Component::FinalLoad(flags, texts);
}

void ComponentText::FinishFinalLoad(int flags)
{
    // Bit 2 lets a hidden text through and bit 4 a disabled one; without them such a text is left
    // unbuilt here with its flags still set.
    if ((flags & 2) == 0 && !IsVisible())
        return;
    if ((flags & 4) == 0 && !IsEnabled())
        return;
    const bool rebuild = m_needsRebuild == 1;
    if (rebuild)
        RecreateTextBox();
    if (m_textDirty == 1)
        UpdateText();
    // A box that was there before this call may have just been given new words, so it is laid out
    // now. One rebuilt above was either updated by the build or is with its job.
    if (!rebuild && m_textBoxState == Ready && m_bakedBox != nullptr)
        m_bakedBox->Update();
}

void ComponentText::InitAsync()
{
    ComponentVisual::InitAsync();
    PerformCreateTextBoxNow();
}
} // namespace Plinth
