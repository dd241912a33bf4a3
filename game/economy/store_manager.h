#pragma once

#include "game/core/singleton.h"

#include <functional>
#include <string>

namespace Plinth
{
namespace Lattice
{
class UIScreen;
}
} // namespace Plinth

// The in-game store: its pages, its purchase and conversion prompts and its sale queries. This
// build has no store service, so the store is a stand-in with the same operations: every page and
// prompt logs "no store" (once per instance, so a menu that asks every frame does not flood the
// log) and completes nothing, the queries answer false, and there is no store screen. Closing the
// confirmation prompt runs its callable at once, since no prompt is ever up to wait for. Reached
// through Singleton<StoreManager>; the operations are virtual so a test can put a recording store
// in the singleton's place. Main thread only.
class StoreManager
{
public:
    StoreManager() = default;
    virtual ~StoreManager() = default;
    StoreManager(const StoreManager&) = delete;
    StoreManager& operator=(const StoreManager&) = delete;

    // Whether the store's prompts can show at all; a caller that would pause the game behind a
    // prompt asks first. Never, here.
    virtual bool IsAvailable() const { return false; }
    // The store screen on a page (0 energy, 1 coins, 2 gems, 3 items; -1 keeps the current page).
    virtual void ShowStore(int page);
    // Null: there is no store screen to load, show or wait for.
    virtual Plinth::Lattice::UIScreen* GetStoreScreen() const { return nullptr; }
    virtual bool StoreIsOpen() const { return false; }
    // Whether the power-up purchase prompt is showing.
    virtual bool StorePopupIsOpen() const { return false; }
    // Gems converted into coins (kind 0) or energy (kind 1); onConverted runs when a conversion
    // succeeds. The placement names the rewarded advertisement the prompt may offer instead.
    virtual void ShowConvertGemsPrompt(int kind, int amount, std::function<void()> onConverted,
                                       const std::string& placement);
    // The purchase prompt of a power-up or store item, by name.
    virtual void ShowPurchasePowerupPrompt(const std::string& name);
    // onClosed, when given, runs once the prompt has gone.
    virtual void ShowNotEnoughGemsPrompt(std::function<void()> onClosed = {});
    // onRestored runs when the restore completes; without a store the restore fails, with a notice.
    virtual void RestorePurchases(std::function<void()> onRestored);
    virtual bool IsItemOnSale(const std::string& itemId) const;
    // A failed purchase, offering retry.
    virtual void ShowFailure(std::function<void()> retry);
    virtual void ShowCancel();
    // Runs then once the confirmation prompt has gone: at once here.
    virtual void HideConfirmationWithCallback(std::function<void()> then);

protected:
    // The one log line of a store that is not there.
    void NoStore(const char* what);

private:
    bool m_logged = false;
};
