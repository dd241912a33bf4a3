#pragma once

#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/ui_screen.h"
#include "game/screens/ui_component_path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MainMenu;

namespace Plinth
{
class Component;
class ComponentScreen;
class ComponentSwipie;
class ComponentTrigger;
class IPurchaseService;
class IStoreItem;
} // namespace Plinth

class CharacterScreen;

// One purchase of a character through the platform: the store item, its place in the store's
// "Characters" group and the screen. The purchase lock (input bit 1) is held from the purchase's
// begin to its end; an end that never comes would leave the game's input locked for good, so the
// screen lets the lock go 30 seconds after the game became active again, and an end arriving after
// that releases nothing more.
class CharacterPurchaseCallback
{
public:
    CharacterPurchaseCallback(const Plinth::IStoreItem* item, int storeIndex, CharacterScreen& screen);

    void BeginPurchase();
    bool EndPurchase(int outcome, const char* reason, const char* detail);

    // Per frame while the purchase waits for its end.
    void Update(float dt);
    bool IsWaiting() const { return m_begun && !m_ended; }
    bool HoldsLock() const { return m_lockHeld; }
    int GetStoreIndex() const { return m_storeIndex; }

    static constexpr uint32_t c_purchaseLock = 1;
    static constexpr float c_endTimeout = 30.0f;

private:
    void ReleaseLock();

    const Plinth::IStoreItem* m_item;
    int m_storeIndex;
    CharacterScreen& m_screen;
    bool m_begun = false;
    bool m_ended = false;
    bool m_lockHeld = false;
    uint32_t m_activationsAtBegin = 0;
    float m_waitedSinceActive = 0.0f;
};

// The characters: the selection list with a page per character, the current one's portrait, name,
// level and stats, what its next level adds and a table of every stat at every level ("CharLevel"
// and "StatsData"); levelling up for coins, switching characters and buying the ones the store sells.
// Owned by the main menu for the program's life. Main thread only.
class CharacterScreen : public Plinth::Lattice::UIScreen
{
public:
    static constexpr int c_maxLevel = 20;

    struct CharacterPurchaseData
    {
        bool owned = false;
        std::string name;
        std::string portrait;
        std::string torso;
        std::string spare;
        std::string price;
    };

    explicit CharacterScreen(MainMenu* owner);
    ~CharacterScreen() override;

    void Update(float dt) override;

    void UpdateCharacterScreen();
    void DisplayWithCharacter(int characterIndex);
    bool HasPurchasedCurrentCharacter() const;
    void UpdateCharacterStinger();
    void UpdateStatBonusForIndex(unsigned position);
    void OnStatPressed(int ignored);

    // The handlers, by trigger.
    void OnLevelUpStart();
    void OnLevelUpFinish();
    void OnRufusExitPressed();
    void OnRufusLevelUpWindowDismissed();
    // False, with a log line, when the coins are short of the cost or the level is at the cap.
    bool OnRufusLevelUpPressed();
    void OnSwapCharacterPressed();
    void ProfileSelectionChanged();
    void NextProfilePressed();
    void PrevProfilePressed();
    void OnScreenClosed();
    void PlayStatSound(unsigned position);
    void EnableCharacterSelection() { m_selectionEnabled = true; }
    // "IfHasCoinsForLevelUp": 0 (the script goes on) with the coins for the next level, else 1.
    unsigned int HasCoinsForLevelUpCallback(Plinth::Component* caller);

    // The purchases.
    void LoadPurchasableCharacters();
    void OnDisplayCostReceived(const Plinth::IPurchaseService* service, const Plinth::IStoreItem* item, const char* cost);
    void OnBuyCurrentCharacterPressed();
    // False when the store has no item at that index of "Characters" (nothing is bought).
    bool BuyCharacter(int storeIndex);
    void RetryPurchase(int storeIndex);
    void UnlockCharacter();
    void OnStingerRemoved(Plinth::ComponentScreen* removed);
    void RestorePurchasesPressed();
    void AnnounceGrantedWeapon();

    const std::vector<CharacterPurchaseData>& GetPurchasable() const { return m_purchasable; }
    int GetGrantedWeapon() const { return m_grantedWeapon; }
    bool IsStingerCurrent() const { return m_stingerCurrent; }
    bool IsSelectionEnabled() const { return m_selectionEnabled; }
    // The purchase in flight or the last one; null before any.
    const CharacterPurchaseCallback* GetLastPurchase() const
    {
        return m_purchases.empty() ? nullptr : m_purchases.back().get();
    }

    // Weapon-selection slot of a weapon type on the menu; -1 for the types the list never shows.
    static int SlotForWeapon(int weaponType);

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnPageTapped(Plinth::Component* swipie, int& page, bool& handled);
    Plinth::ComponentSwipie* Swipie();
    void ReleaseTutorialBarrier();
    bool IsLeaving() const;

    MainMenu* m_owner;
    bool m_tutorialChecked = false;
    bool m_stingerCurrent = true;
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::Component> m_selectionSwipie;
    std::vector<CharacterPurchaseData> m_purchasable;
    int32_t m_grantedWeapon = -1;
    bool m_selectionEnabled = false;

    // Every purchase made in this run of the program: the store's delegates point into them.
    std::vector<std::unique_ptr<CharacterPurchaseCallback>> m_purchases;
    UIComponentPath m_statsPopupPath{".RufusScreen@StatsPopup"};
    UIComponentPath m_barrierPath{".Tutorial@Barrier"};
    UIComponentPath m_menuPath{".MainMenu"};
};
