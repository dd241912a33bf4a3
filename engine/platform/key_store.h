#pragma once

// Small named text values that must outlive a reinstall (the user store's account list, a
// remote-configuration override). On the phone they live in the keychain; on Linux the keychain's
// stand-in is a private file store under the documents folder, one file per key
// (engine/platform/linux/key_file_store.h). Values are UTF-8 text.

#include <string>

namespace Plinth
{
// The keychain service every item is filed under. "Corvane" from static initialisation on; nothing
// in this system changes it.
extern std::string s_KeyStoreOverride;

// The application-identifier prefix that names the keychain access group. The Linux file store
// has no access groups to report one, so this is the build's fixed prefix (PLINTH_BUNDLE_SEED_ID).
std::string GetBundleSeedID();

class KeyStore
{
public:
    // True when a non-empty value was read; out is left unchanged when nothing was read.
    static bool GetValue(const char* name, std::string& out);
    // True when stored.
    static bool SetValue(const char* name, const char* value);
    // Stores value unless a non-empty value different from expected is stored, so an empty
    // expected succeeds only while nothing (or empty text) is stored. The comparison and the
    // write hold the store's lock, so two processes cannot both win the same exchange.
    static bool SetValueIf(const char* name, const char* value, const char* expected);
    // The legacy copy "KeyStore.<name>.txt" on the mount "save", up to its first zero byte; true
    // when it was read.
    static bool GetFileValue(const char* name, std::string& out);
};

// Where the key stores' Linux stand-ins keep their files, and the switch that hands the keychain's
// calls to the cloud store. Main thread only.
namespace KeyStoreHost
{
// Empty (the default) means the running host's documents folder; tests pass a temporary one.
// Without either, the keychain and cloud stand-ins answer false to everything.
void SetDocumentsFolder(const char* folder);
std::string GetDocumentsFolder();

// Stands for the run-time class "iCloudHackEnabled" of the phone build: absent unless set. It is
// read when the cloud store is first created, and on every keychain call.
void SetCloudSwitchPresent(bool present);
bool IsCloudSwitchPresent();

// The folder of the keychain stand-in: <documents>/keychain/<access group>/<service>, or empty
// when there is no documents folder or the service text cannot be a folder name.
std::string GetKeychainFolder();
// The same, written into `folder` so that a caller reusing one string makes no allocation once it
// has grown: the override check reads the key store every few seconds during play.
void GetKeychainFolder(std::string& folder);
} // namespace KeyStoreHost
} // namespace Plinth
