/*
 * Gives the game contract its default behaviour: hooks that do nothing, fixed answers for a game
 * that overrides none of them, and a little state kept in the base. The constructor parses a
 * default version, and SetVersion can run again with the real one; since it also resets the
 * hardware fields, SetHardware has to come after it. Entity lookup, saving and bundle updates go
 * straight to the bundle manager. The editor is made on first demand and deleted with the game,
 * while the global instance pointer owns nothing.
 */
#include "engine/shell/plinth_game.h"

#include "engine/bundles/bundle_manager.h"
#include "engine/core/type_info.h"
#include "engine/platform/device_properties.h"
#include "engine/ui/core/game_core_editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// The array size is deduced, so a plain pointer does not compile as the field. Text that is too
// long is cut and still terminated, null becomes an empty string, and the "%s" format keeps
// percent signs in the text from being interpreted.
template <size_t N>
void _CopyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text != nullptr ? text : "");
}
} // namespace

// The map owns its entries: pointers handed out by _FindOrAdd stay valid until the static
// container is destroyed at program exit.
PlinthGameTypeInfo::TypeInfoMapContainer::~TypeInfoMapContainer()
{
    for (auto& entry : m_map)
        delete entry.second;
    m_map.clear();
}

std::map<unsigned int, PlinthGameTypeInfo*>& PlinthGameTypeInfo::GetTypeMap()
{
    // Built on the first call, so types can be registered while other files' statics are still
    // being initialised.
    static TypeInfoMapContainer s_container;
    return s_container.m_map;
}

// The same id yields the same object each time, so type infos can be compared by address.
PlinthGameTypeInfo* PlinthGameTypeInfo::_FindOrAdd(unsigned int typeId)
{
    std::map<unsigned int, PlinthGameTypeInfo*>& map = GetTypeMap();
    auto found = map.find(typeId);
    if (found != map.end())
        return found->second;
    PlinthGameTypeInfo* info = new PlinthGameTypeInfo(typeId);
    map.emplace(typeId, info);
    return info;
}

namespace
{
PlinthGame* g_instance = nullptr;
} // namespace

PlinthGame* PlinthGame::GetInstancePtr()
{
    return g_instance;
}

void PlinthGame::SetInstance(PlinthGame* game)
{
    g_instance = game;
}

PlinthGame::PlinthGame()
    : m_versionText{}, m_formattedVersion{}, m_language{}, m_versionNumber(0), m_major(0), m_minor(0),
      m_patch(0), m_hardwareName{}, m_fastHardware(false), m_versionSet(false), m_integerValue(0),
      m_editor(nullptr), m_typeInfo(PlinthGameTypeInfo::TypeOf<PlinthGame>())
{
    // Virtual dispatch from the constructor reaches the base's own SelfVersion, so every game starts
    // as "1.0.0" until the shell hands it the bundle's version.
    const char* version = SelfVersion();
    if (version != nullptr)
        SetVersion(version);
}

PlinthGame::~PlinthGame()
{
    delete m_editor;
    m_editor = nullptr;
    // The device properties end with the game too; nulling the pointer keeps later code from
    // reaching the freed object.
    delete DeviceProperties::m_instance;
    DeviceProperties::m_instance = nullptr;
    m_splashTexture = SmartPtr<Texture>();
}

// Splits "major.minor.patch" into numbers and derives the two comparable forms from them. For
// "2.13.5" the minor has two digits and stays 13, the patch has one and becomes 50, which gives
// "0002.13.50" and 21350.
void PlinthGame::SetVersion(const char* text)
{
    _CopyText(m_versionText, text);
    // Parsing works on the stored copy, so a null text is read as an empty one and an overlong
    // text is parsed as it was cut.
    const char* version = m_versionText;
    m_major = 1;
    m_minor = 0;
    m_patch = 0;
    m_versionSet = true;

    // Reading stops at the first character that is not a digit, here the dot. Without leading
    // digits the result is 0, which replaces the 1 set above.
    m_major = std::atoi(version);
    const char* firstDot = std::strchr(version, '.');
    if (firstDot != nullptr)
    {
        // A one-digit minor or patch counts in tenths: 2.3.5 is 2, 30, 50.
        const char* minorText = firstDot + 1;
        m_minor = std::atoi(minorText);
        // Length up to the next dot or the end of the text, so the index used below lands on one
        // of the two and never past the terminator. Length decides the scaling, not value: "2.5"
        // has minor 50, "2.05" has minor 5.
        const size_t minorLength = std::strcspn(minorText, ".");
        if (minorLength == 1)
            m_minor *= 10;
        if (minorText[minorLength] == '.')
        {
            const char* patchText = minorText + minorLength + 1;
            m_patch = std::atoi(patchText);
            // The first test covers a text that ends in a dot, where the character after the
            // terminator must not be read. Only a patch that is a single character up to the end
            // of the text is scaled: "5" becomes 50, "5b" stays 5.
            if (patchText[0] != '\0' && patchText[1] == '\0')
                m_patch *= 10;
        }
    }

    std::snprintf(m_formattedVersion, sizeof(m_formattedVersion), "%04i.%02i.%02i", m_major, m_minor,
                  m_patch);
    // Minor and patch take two decimal digits each, so the numbers sort like the versions while
    // both stay below 100: 2.13.5 gives 21350, less than the 23000 of 2.3.0.
    m_versionNumber = m_major * 10000 + m_minor * 100 + m_patch;

    // Each new version puts the hardware back to its defaults, so a SetHardware made earlier is
    // lost.
    m_fastHardware = false;
    _CopyText(m_hardwareName, "IPHONE");
}

void PlinthGame::SetHardware(const char* name, bool fast)
{
    _CopyText(m_hardwareName, name);
    m_fastHardware = fast;
}

GameCore::Editor::GameCoreEditor* PlinthGame::GetEditor()
{
    // Made on first use; later calls return the same editor.
    if (m_editor == nullptr)
        m_editor = InitEditorInstance();
    return m_editor;
}

const char* PlinthGame::GetHardware() const
{
    return m_hardwareName;
}

bool PlinthGame::IsFastHardware() const
{
    return m_fastHardware;
}

bool PlinthGame::IsVersionSet() const
{
    return m_versionSet;
}

// Exact, case-sensitive comparison with three device names. A null name gives false, and the
// second argument has no influence.
bool PlinthGame::RenderAtHalfFrames(const char* hardwareName, const char*)
{
    if (hardwareName == nullptr)
        return false;
    return std::strcmp(hardwareName, "iPhone 1G") == 0 || std::strcmp(hardwareName, "iPhone 3G") == 0 ||
           std::strcmp(hardwareName, "iPod Touch 1G") == 0;
}

float PlinthGame::GetReservedFloat()
{
    return 1.0f;
}

int PlinthGame::GetReservedInt()
{
    return 1;
}

void PlinthGame::ReservedHook0() {}
void PlinthGame::ReservedHook1() {}

bool PlinthGame::GetPropertyDropDowns(const GameCore::GameCoreEntity&, const AsciiString&,
                                      std::vector<AsciiString>&) const
{
    return false;
}

const char* PlinthGame::GetGameName()
{
    return "Unnamed Plinth Game";
}

const char* PlinthGame::GetOpenFeintProductKey()
{
    return nullptr;
}

const char* PlinthGame::GetOpenFeintSecret()
{
    return nullptr;
}

const char* PlinthGame::GetOpenDisplayName()
{
    return nullptr;
}

const char* PlinthGame::GetPlayhavenToken()
{
    return nullptr;
}

double PlinthGame::GetReservedDouble()
{
    return 60.0;
}

int PlinthGame::GetReservedInt2()
{
    return 0;
}

// The two forms call each other, so a game that overrides neither would recurse without end;
// every game overrides one (this game the four-path form).
void PlinthGame::CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath)
{
    CreateFileSystems(bundlePath, documentsPath, cachePath, nullptr);
}

void PlinthGame::CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath,
                                   const char*)
{
    CreateFileSystems(bundlePath, documentsPath, cachePath);
}

void PlinthGame::TellGameToStart(int) {}
// While the application is in the background, its delegate calls this with a fixed step of 1/30 s.
void PlinthGame::Update(float) {}
void PlinthGame::ReservedHook2() {}
void PlinthGame::Draw(float) {}
void PlinthGame::End() {}

void PlinthGame::UpdateBundleManager(float dt)
{
    Bundle::BundleManager::GetInstance().Update(dt);
}

std::string PlinthGame::GetObbVersionString()
{
    return std::string();
}

void PlinthGame::Paused() {}
void PlinthGame::UnPaused() {}

const char* PlinthGame::SelfVersion()
{
    return "1.0.0";
}

// Nothing is written on exit by default; OnMessageSaveAll is the call that saves everything
// through the bundle manager.
void PlinthGame::SaveOnExit() {}

void PlinthGame::SetLanguage(const char* code)
{
    _CopyText(m_language, code);
}

Orientation PlinthGame::GetCurrentOrientation()
{
    return Orientation_LandscapeRight;
}

bool PlinthGame::AllowOrientationChange(int)
{
    return false;
}

void PlinthGame::ReservedHook3() {}

void PlinthGame::SetSplashTexture(const SmartPtr<Texture>& texture)
{
    m_splashTexture = texture;
}

SmartPtr<Texture> PlinthGame::GetSplashTexture()
{
    return m_splashTexture;
}

// With false the application delegate starts no background timer on entering the background. A
// game that answered true and now answers false has its timer and background task ended after the
// current background frame.
bool PlinthGame::WantsBackgroundFrames()
{
    return false;
}

bool PlinthGame::GetReservedBool()
{
    return false;
}

void PlinthGame::SetIntegerValue(int value)
{
    m_integerValue = value;
}

int PlinthGame::GetIntegerValue()
{
    return m_integerValue;
}

void PlinthGame::PlaySoundCue(const char*) {}
void PlinthGame::RegisterLatticeComponentBuilders() {}
void PlinthGame::ReservedHook4() {}

GameCore::GameCoreEntity* PlinthGame::FindEntity(const AsciiString& path)
{
    return Bundle::BundleManager::GetInstance().FindEntity(path);
}

GameCore::IGameTask* PlinthGame::GetGameTask(const AsciiString&)
{
    return nullptr;
}

void PlinthGame::SaveEntity(const AsciiString& path)
{
    Bundle::BundleManager::GetInstance().SaveEntity(path);
}

// Like the other Try functions here, this returns false and leaves its output arguments unwritten,
// so a caller has to check the result before reading them.
bool PlinthGame::TryGetEntityScreenPos(GameCore::GameCoreEntity&, _Vector2<float>&)
{
    return false;
}

bool PlinthGame::TryGetEntityTransforms(GameCore::GameCoreEntity&, UIComponentTransform&,
                                        UIComponentTransform&, UIComponentTransform&, UIComponentTransform&)
{
    return false;
}

bool PlinthGame::TryMoveEntity(GameCore::GameCoreEntity&, const _Vector2<float>&)
{
    return false;
}

bool PlinthGame::TryMoveEntity(GameCore::GameCoreEntity&, const _Vector3<float>&)
{
    return false;
}

bool PlinthGame::TrySetEntityLocalTransform(GameCore::GameCoreEntity&, const UIComponentTransform&)
{
    return false;
}

bool PlinthGame::TryPickEntity(GameCore::GameCoreEntity*&, const _Vector2<float>&, float&)
{
    return false;
}

void PlinthGame::ReservedHook5() {}
void PlinthGame::ReservedHook6() {}
void PlinthGame::OnEditorMouseWheel(int) {}

bool PlinthGame::IsEditMode()
{
    return false;
}

bool PlinthGame::OnUserInterfaceUpdate(float)
{
    return false;
}
void PlinthGame::ReservedHook7() {}
void PlinthGame::ReservedHook8() {}
void PlinthGame::ReservedHook9() {}
void PlinthGame::ReservedHook10() {}
void PlinthGame::ReservedHook11() {}
void PlinthGame::ReservedHook12() {}
void PlinthGame::ReservedHook13() {}
void PlinthGame::ReservedHook14() {}
void PlinthGame::ReservedHook15() {}
void PlinthGame::ReservedHook16() {}
void PlinthGame::ReservedHook17() {}
void PlinthGame::ReservedHook18() {}
void PlinthGame::ReservedHook19() {}
void PlinthGame::OnMessageSaveAll()
{
    Bundle::BundleManager::GetInstance().SaveAll();
}
void PlinthGame::ReservedHook20() {}
void PlinthGame::ReservedHook21() {}

bool PlinthGame::ShouldDeferEntityDeletes()
{
    return false;
}

void PlinthGame::ReservedHook22() {}

// The result goes into m_editor and is deleted by the destructor, so it has to be an object made
// with new that nobody else owns.
GameCore::Editor::GameCoreEditor* PlinthGame::InitEditorInstance()
{
    return new GameCore::Editor::GameCoreEditor();
}
} // namespace Plinth
