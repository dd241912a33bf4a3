#pragma once

// Runs the unpack script a catalogue item carries. The script came from the service: it runs only
// from a static-data set whose signature passed, in an interpreter heap of its own whose memory is
// capped, and every evaluation and every native runs under a protected call, so a failing or
// hostile script ends its own run and nothing else. Both runners offer the script the same sixteen
// functions; they differ in what the functions that give things out do.

#include <cstddef>
#include <cstdint>
#include <string>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

struct duk_hthread;

namespace Aerie
{

class Client;
class IStateServices;
class IStoreItem;
class User;

class ScriptRunner : public RefCounted
{
public:
    ScriptRunner(Client* client, User* user, const IStoreItem* item, IStateServices* services);
    ~ScriptRunner() override;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void SetTime(uint32_t seconds) { m_time = seconds; }
    // Mixes the seed into the current state; call it once, right after construction.
    void SetSeed(uint32_t seed);
    void SetParams(const IValue& params) { m_params.Assign(params); }
    void SetBundleCount(int32_t count) { m_bundleCount = count; }
    // A script that fails to compile or throws ends quietly: its error text goes to the log hook,
    // and whatever it did before stays done.
    void Run(const char* script);
    int32_t GetFinalBundleCount() const { return m_finalBundleCount; }
    // The next number of the run's generator, 0 to 1 inclusive.
    double NextRandom();

    // The memory one heap may hold; an allocation past it fails inside the script.
    static void SetHeapLimit(size_t bytes);
    static size_t GetHeapLimit();
    // Script values deeper than this are refused when converted to JSON or back.
    static constexpr int c_maxValueDepth = 32;

    // The natives' side, public only so that the interpreter's entry points reach it.
    struct Heap;
    int CallNative(duk_hthread* ctx, int index);

protected:
    // The effects that differ between the runners. Text pointers stay valid for the call only; false
    // ends the script's run with a RangeError.
    virtual bool UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time,
                            uint32_t seed) = 0;
    virtual bool ModifyInventory(const char* id, int32_t count, bool clipped) = 0;
    virtual bool ModifyCurrency(const char* id, double amount, bool clipped) = 0;
    virtual bool ModifyAchievement(const char* id, int32_t amount) = 0;

    Client* m_client = nullptr;
    User* m_user = nullptr;
    const IStoreItem* m_item = nullptr;
    IStateServices* m_services = nullptr;
    JsonValue m_params;

private:
    void Register();
    double GetInventory(const char* id);
    double GetCurrency(const char* id);
    double GetAchievement(const char* id);

    Heap* m_heap = nullptr;
    uint32_t m_time = 0;
    uint32_t m_state[4];
    int32_t m_bundleCount = 0;
    int32_t m_finalBundleCount = 0;
    // The data argument of unpackItem while it is converted: a member, so that an error raised
    // half-way leaves nothing on a stack frame the interpreter unwinds.
    JsonValue m_scratch;
};

// Truncates toward zero; out of range saturates and NaN reads as 0.
int32_t TruncateToInt32(double value);
uint32_t TruncateToUInt32(double value);

} // namespace Aerie
