#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/vector.h"
#include "engine/platform/orientation.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"

#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class PlinthGame;
class UIComponentTransform;

namespace GameCore
{
class GameCoreEntity;
class IGameTask;
namespace Editor
{
class GameCoreEditor;
}
} // namespace GameCore

// Which game class an object is. Only the game base records its type here.
template <typename T>
struct PlinthGameTypeId;

template <>
struct PlinthGameTypeId<PlinthGame>
{
    static constexpr unsigned int c_id = 1;
};

class PlinthGameTypeInfo
{
public:
    explicit PlinthGameTypeInfo(unsigned int typeId) : m_typeId(typeId) {}

    unsigned int GetTypeId() const { return m_typeId; }

    // Owns the records: they live until process exit.
    class TypeInfoMapContainer
    {
    public:
        TypeInfoMapContainer() = default;
        ~TypeInfoMapContainer();
        TypeInfoMapContainer(const TypeInfoMapContainer&) = delete;
        TypeInfoMapContainer& operator=(const TypeInfoMapContainer&) = delete;

        std::map<unsigned int, PlinthGameTypeInfo*> m_map;
    };

    static std::map<unsigned int, PlinthGameTypeInfo*>& GetTypeMap();

    template <typename T>
    static PlinthGameTypeInfo* InitType()
    {
        return _FindOrAdd(PlinthGameTypeId<T>::c_id);
    }

    template <typename T>
    static PlinthGameTypeInfo* TypeOf()
    {
        static PlinthGameTypeInfo* s_info = InitType<T>();
        return s_info;
    }

private:
    static PlinthGameTypeInfo* _FindOrAdd(unsigned int typeId);

    unsigned int m_typeId;
};

// The one game object of the process and the whole contract between engine and game: the shell
// hands it version, hardware, language and storage paths, then drives it only through the virtual
// operations below. The game derives from it and supplies ReturnsAnInstanceOfThisPlinthGame.
// Main thread only.
class PlinthGame
{
public:
    // The game object the program registered, null before. The pointer is kept for the life of the
    // process, also after the shell has deleted the game.
    static PlinthGame* GetInstancePtr();
    // Registers the program's game (RunGame does it); main thread, before the host runs.
    static void SetInstance(PlinthGame* game);
    static PlinthGame* GetInstance() { return GetInstancePtr(); }

    PlinthGame();
    PlinthGame(const PlinthGame&) = delete;
    PlinthGame& operator=(const PlinthGame&) = delete;

    // Texts longer than a field are cut to fit it.
    void SetVersion(const char* text);
    void SetHardware(const char* name, bool fast);

    GameCore::Editor::GameCoreEditor* GetEditor();

    const char* GetVersionText() const { return m_versionText; }
    const char* GetFormattedVersion() const { return m_formattedVersion; }
    // The user interface reads the language directly to choose its language suffix.
    const char* GetLanguage() const { return m_language; }
    int GetVersionNumber() const { return m_versionNumber; }
    int GetMajorVersion() const { return m_major; }
    int GetMinorVersion() const { return m_minor; }
    int GetPatchVersion() const { return m_patch; }
    const PlinthGameTypeInfo* GetTypeInfo() const { return m_typeInfo; }

    // The operations' order is part of the contract; the reserved slots are called by nothing.
    virtual ~PlinthGame();
    virtual const char* GetHardware() const;
    virtual bool IsFastHardware() const;
    virtual bool IsVersionSet() const;
    virtual bool RenderAtHalfFrames(const char* hardwareName, const char* other);
    virtual float GetReservedFloat();
    virtual int GetReservedInt();
    virtual void ReservedHook0();
    virtual void ReservedHook1();
    virtual bool GetPropertyDropDowns(const GameCore::GameCoreEntity& entity, const AsciiString& property,
                                      std::vector<AsciiString>& out) const;
    virtual const char* GetGameName();
    virtual const char* GetOpenFeintProductKey();
    virtual const char* GetOpenFeintSecret();
    virtual const char* GetOpenDisplayName();
    virtual const char* GetPlayhavenToken();
    virtual double GetReservedDouble();
    virtual int GetReservedInt2();
    // A game overrides exactly one of the two; the shell calls only the three-path form.
    virtual void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath);
    virtual void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath,
                                   const char* fourthPath);
    virtual void TellGameToStart(int);
    virtual void Update(float dt);
    virtual void ReservedHook2();
    virtual void Draw(float dt);
    virtual void SystemInit(int argc, const char** argv) = 0;
    virtual void GameInit(int argc, const char** argv) = 0;
    virtual void End();
    virtual void UpdateBundleManager(float dt);
    virtual std::string GetObbVersionString();
    virtual void Paused();
    virtual void UnPaused();
    virtual const char* SelfVersion();
    virtual void SaveOnExit();
    virtual void SetLanguage(const char* code);
    virtual Orientation GetCurrentOrientation();
    virtual bool AllowOrientationChange(int);
    virtual void ReservedHook3();
    // The launch image as a texture, handed over by the splash view so the game can keep showing
    // it while it loads; it stays until the game replaces or releases it.
    virtual void SetSplashTexture(const SmartPtr<Texture>& texture);
    // A new reference to it, empty until one was set.
    virtual SmartPtr<Texture> GetSplashTexture();
    virtual bool WantsBackgroundFrames();
    virtual bool GetReservedBool();
    virtual void SetIntegerValue(int value);
    virtual int GetIntegerValue();
    virtual void PlaySoundCue(const char* cue);
    virtual void RegisterLatticeComponentBuilders();
    virtual void ReservedHook4();
    virtual GameCore::GameCoreEntity* FindEntity(const AsciiString& path);
    virtual GameCore::IGameTask* GetGameTask(const AsciiString& name);
    virtual void SaveEntity(const AsciiString& path);
    virtual bool TryGetEntityScreenPos(GameCore::GameCoreEntity&, _Vector2<float>& out);
    virtual bool TryGetEntityTransforms(GameCore::GameCoreEntity&, UIComponentTransform&,
                                        UIComponentTransform&, UIComponentTransform&, UIComponentTransform&);
    virtual bool TryMoveEntity(GameCore::GameCoreEntity&, const _Vector2<float>&);
    virtual bool TryMoveEntity(GameCore::GameCoreEntity&, const _Vector3<float>&);
    virtual bool TrySetEntityLocalTransform(GameCore::GameCoreEntity&, const UIComponentTransform&);
    virtual bool TryPickEntity(GameCore::GameCoreEntity*& out, const _Vector2<float>& point, float& depth);
    virtual void ReservedHook5();
    virtual void ReservedHook6();
    virtual void OnEditorMouseWheel(int);
    virtual bool IsEditMode();
    // Asked at the start of every user-interface update: true when the game takes the update over.
    virtual bool OnUserInterfaceUpdate(float dt);
    virtual void ReservedHook7();
    virtual void ReservedHook8();
    virtual void ReservedHook9();
    virtual void ReservedHook10();
    virtual void ReservedHook11();
    virtual void ReservedHook12();
    virtual void ReservedHook13();
    virtual void ReservedHook14();
    virtual void ReservedHook15();
    virtual void ReservedHook16();
    virtual void ReservedHook17();
    virtual void ReservedHook18();
    virtual void ReservedHook19();
    virtual void OnMessageSaveAll();
    virtual void ReservedHook20();
    virtual void ReservedHook21();
    virtual bool ShouldDeferEntityDeletes();
    virtual void ReservedHook22();
    virtual GameCore::Editor::GameCoreEditor* InitEditorInstance();

private:
    char m_versionText[64];
    char m_formattedVersion[64];
    char m_language[32];
    int m_versionNumber;
    int m_major;
    int m_minor;
    int m_patch;
    char m_hardwareName[64];
    bool m_fastHardware;
    SmartPtr<Texture> m_splashTexture;
    bool m_versionSet;
    int m_integerValue;
    GameCore::Editor::GameCoreEditor* m_editor;
    PlinthGameTypeInfo* m_typeInfo;
};
} // namespace Plinth
