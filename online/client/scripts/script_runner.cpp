/*
 * Builds a Duktape heap for one runner, registers the script's functions in it and turns their
 * calls into calls on that runner. The heap's user data is the Heap record, where the allocator
 * keeps its byte count and a native finds its runner. Run compiles and calls the text under
 * duk_safe_call; a native enters through NativeEntry, whose magic number picks the case in
 * CallNative. PushJson and ReadScriptValue carry values across. Seed, time, parameters and bundle
 * count have to be set before Run, since natives read them during it.
 */
#include "online/client/scripts/script_runner.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <duktape.h>

#include "online/client/core/log.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"

namespace Aerie
{

// Everything below that the interpreter may unwind through with its long jump holds only plain
// pointers and numbers: no frame it skips has a destructor to run.

struct ScriptRunner::Heap
{
    ScriptRunner* runner = nullptr;
    duk_context* ctx = nullptr;
    size_t used = 0;
    size_t limit = 0;
};

namespace
{

// Copied into a runner's heap record when the runner is made, so a change reaches later runners
// and leaves existing heaps at their old cap.
size_t g_heapLimit = 8u * 1024u * 1024u;

// Each block carries its size in front, so that the heap's total is exact.
constexpr size_t c_header = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t)
                                                                       : sizeof(size_t);

// Hands out the address just past the header, which is as large as the strictest alignment, so the
// block stays aligned. On a null result Duktape collects garbage and retries before it raises an
// error in the script.
void* Allocate(void* udata, duk_size_t size)
{
    ScriptRunner::Heap* heap = static_cast<ScriptRunner::Heap*>(udata);
    if (size == 0)
        return nullptr;
    // Testing size alone first keeps a huge request from wrapping the sum. With a limit of 1000
    // and 900 used, a request for 100 passes and one for 101 fails.
    if (size > heap->limit || heap->used + size > heap->limit)
        return nullptr;
    char* block = static_cast<char*>(std::malloc(size + c_header));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    heap->used += size;
    return block + c_header;
}

void Free(void* udata, void* pointer)
{
    if (!pointer)
        return;
    ScriptRunner::Heap* heap = static_cast<ScriptRunner::Heap*>(udata);
    char* block = static_cast<char*>(pointer) - c_header;
    size_t size = 0;
    std::memcpy(&size, block, sizeof(size));
    heap->used -= size;
    std::free(block);
}

void* Reallocate(void* udata, void* pointer, duk_size_t size)
{
    ScriptRunner::Heap* heap = static_cast<ScriptRunner::Heap*>(udata);
    if (!pointer)
        return Allocate(udata, size);
    if (size == 0)
    {
        Free(udata, pointer);
        return nullptr;
    }
    char* block = static_cast<char*>(pointer) - c_header;
    size_t old = 0;
    std::memcpy(&old, block, sizeof(old));
    // Only growth is held to the cap, and the old size is taken out first because the block is
    // replaced. With a limit of 1000, 900 used and an old size of 300, growing to 400 gives
    // exactly 1000 and passes.
    if (size > old && (size > heap->limit || heap->used - old + size > heap->limit))
        return nullptr;
    char* moved = static_cast<char*>(std::realloc(block, size + c_header));
    // A failed realloc leaves the old block valid, so its header and the total must stay as they
    // are.
    if (!moved)
        return nullptr;
    std::memcpy(moved, &size, sizeof(size));
    heap->used = heap->used - old + size;
    return moved + c_header;
}

// Reached only for an error outside every protected call, which the runner never makes: the
// interpreter's state is then unknown and the process cannot go on safely.
void Fatal(void*, const char* message)
{
    Log("item script interpreter: fatal error: %s", message ? message : "(no message)");
    std::abort();
}

ScriptRunner::Heap* HeapOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<ScriptRunner::Heap*>(functions.udata);
}

// The position of a name is its magic number and its case in CallNative: getRandom stands at 3 and
// is served by case 3. Reorder or insert here only together with that switch.
const char* const c_natives[] = {
    "getBundleName",     "getBundleCount",  "setFinalBundleCount",
    "getRandom",         "getTime",         "getParam",
    "unpackItem",        "modifyInventory", "modifyInventoryClip",
    "getInventory",      "modifyCurrency",  "modifyCurrencyClip",
    "getCurrency",       "getAchievement",  "modifyAchievement",
    "unlockAchievement",
};
constexpr int c_nativeCount = sizeof(c_natives) / sizeof(c_natives[0]);

duk_ret_t NativeEntry(duk_context* ctx)
{
    ScriptRunner::Heap* heap = HeapOf(ctx);
    return heap->runner->CallNative(ctx, duk_get_current_magic(ctx));
}

duk_ret_t RegisterNatives(duk_context* ctx, void*)
{
    for (int i = 0; i < c_nativeCount; ++i)
    {
        // With DUK_VARARGS the stack holds just the arguments passed. An index past them is
        // neither string nor number, so the checks below refuse a missing argument.
        duk_push_c_function(ctx, &NativeEntry, DUK_VARARGS);
        duk_set_magic(ctx, -1, i);
        duk_put_global_string(ctx, c_natives[i]);
    }
    return 0;
}

// Accepts only a real string, without coercion: 5 is an error, not "5". duk_type_error jumps away
// and does not return. The text belongs to the interpreter and needs its value kept reachable.
const char* RequireString(duk_context* ctx, duk_idx_t index)
{
    if (!duk_is_string(ctx, index))
        (void)duk_type_error(ctx, "not string");
    return duk_get_string(ctx, index);
}

double RequireNumber(duk_context* ctx, duk_idx_t index)
{
    if (!duk_is_number(ctx, index))
        (void)duk_type_error(ctx, "not number");
    return duk_get_number(ctx, index);
}

// JSON to a script value, pushed on the stack.
void PushJson(duk_context* ctx, IValue* value, int depth)
{
    // The outermost value has depth 0, so values at depth 32 still pass and one at depth 33 raises
    // the error.
    if (depth > ScriptRunner::c_maxValueDepth)
        (void)duk_type_error(ctx, "value nested too deep");
    duk_require_stack(ctx, 4);
    if (!value || value->IsNull())
    {
        duk_push_null(ctx);
    }
    else if (value->IsBool())
    {
        duk_push_boolean(ctx, value->AsBool() ? 1 : 0);
    }
    else if (value->IsNumber())
    {
        duk_push_number(ctx, value->AsDouble());
    }
    else if (value->IsString())
    {
        uint32_t length = 0;
        const char* text = value->AsSizedString(&length);
        duk_push_lstring(ctx, text ? text : "", length);
    }
    else if (value->IsArray())
    {
        duk_push_array(ctx);
        for (uint32_t i = 0; i < value->Size(); ++i)
        {
            PushJson(ctx, value->GetAt(i), depth + 1);
            duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
        }
    }
    else if (value->IsObject())
    {
        duk_push_object(ctx);
        for (uint32_t i = 0; i < value->Size(); ++i)
        {
            IValue* key = value->GetMemberName(i);
            const char* name = key ? key->AsString(nullptr) : nullptr;
            if (!name)
                continue;
            PushJson(ctx, value->GetMemberAt(i), depth + 1);
            duk_put_prop_string(ctx, -2, name);
        }
    }
    else
    {
        duk_push_null(ctx);
    }
}

// The script value at index into target. `path` holds the objects being converted, outermost
// first: meeting one again is a cycle.
void ReadScriptValue(duk_context* ctx, duk_idx_t index, IValue* target, void** path, int depth)
{
    // A negative index counts from the top, and the enumerator, key and value pushed below would
    // make it point elsewhere.
    index = duk_normalize_index(ctx, index);
    if (duk_is_boolean(ctx, index))
    {
        *target = duk_get_boolean(ctx, index) != 0;
        return;
    }
    if (duk_is_null(ctx, index))
    {
        target->Assign(JsonValue());
        return;
    }
    if (duk_is_number(ctx, index))
    {
        *target = static_cast<double>(duk_get_number(ctx, index));
        return;
    }
    if (duk_is_string(ctx, index))
    {
        duk_size_t length = 0;
        const char* text = duk_get_lstring(ctx, index, &length);
        target->SetSizedString(text, static_cast<uint32_t>(length));
        return;
    }
    // Undefined and functions have no JSON form. The target keeps what the caller put there, which
    // for a new array slot is the null it was padded with.
    if (!duk_is_object(ctx, index) || duk_is_function(ctx, index))
        return;
    if (depth >= ScriptRunner::c_maxValueDepth)
        (void)duk_type_error(ctx, "value nested too deep");
    // The heap pointer identifies the object. Only ancestors are compared and a sibling overwrites
    // path[depth], so {a: s, b: s} passes, while d.self = d finds d at path[0].
    void* self = duk_get_heapptr(ctx, index);
    for (int i = 0; i < depth; ++i)
    {
        if (path[i] == self)
            (void)duk_type_error(ctx, "cyclic value");
    }
    path[depth] = self;
    duk_require_stack(ctx, 4);
    const bool array = duk_is_array(ctx, index) != 0;
    if (array)
    {
        target->Parse("[]");
        duk_enum(ctx, index, DUK_ENUM_OWN_PROPERTIES_ONLY | DUK_ENUM_ARRAY_INDICES_ONLY);
        while (duk_next(ctx, -1, 1))
        {
            const uint32_t position = static_cast<uint32_t>(duk_to_uint32(ctx, -2));
            // A sparse array would otherwise make the conversion allocate up to its last index.
            if (position > 65535)
                (void)duk_range_error(ctx, "array index too large");
            // Pads holes with null so that positions are kept: for [,,5] the first index met is 2,
            // and the target grows to three elements before the last is filled.
            while (target->Size() <= position)
                target->PushBack(*target->Null());
            ReadScriptValue(ctx, -1, target->GetAt(position), path, depth + 1);
            duk_pop_2(ctx);
        }
    }
    else
    {
        target->Parse("{}");
        duk_enum(ctx, index, DUK_ENUM_OWN_PROPERTIES_ONLY);
        while (duk_next(ctx, -1, 1))
        {
            const char* name = duk_to_string(ctx, -2);
            IValue& member = (*target)[name];
            ReadScriptValue(ctx, -1, &member, path, depth + 1);
            duk_pop_2(ctx);
        }
    }
    duk_pop(ctx);
}

struct ConvertCall
{
    IValue* target;
};

duk_ret_t ConvertTop(duk_context* ctx, void* udata)
{
    void* path[ScriptRunner::c_maxValueDepth + 1];
    ReadScriptValue(ctx, -1, static_cast<ConvertCall*>(udata)->target, path, 0);
    return 0;
}

struct RunCall
{
    const char* name;
    const char* script;
};

// The compile call takes the file name from the stack and leaves the function in its place. The
// text is global code, so its var declarations stay visible to a later Run on the same runner.
duk_ret_t RunScriptText(duk_context* ctx, void* udata)
{
    const RunCall* call = static_cast<RunCall*>(udata);
    duk_push_string(ctx, call->name);
    duk_compile_lstring_filename(ctx, 0, call->script, std::strlen(call->script));
    duk_call(ctx, 0);
    return 1;
}

} // namespace

int32_t TruncateToInt32(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for values the
    // integer type cannot hold.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t TruncateToUInt32(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

void ScriptRunner::SetHeapLimit(size_t bytes)
{
    g_heapLimit = bytes;
}

size_t ScriptRunner::GetHeapLimit()
{
    return g_heapLimit;
}

ScriptRunner::ScriptRunner(Client* client, User* user, const IStoreItem* item, IStateServices* services)
    : m_client(client), m_user(user), m_item(item),
      m_services(services), m_state{0x67CBB016u, 0xDC732C1Au, 0x4F0E38B7u, 0x83A2DB76u}
{
    // The record must be filled in before duk_create_heap, which already allocates through it.
    m_heap = new Heap();
    m_heap->runner = this;
    m_heap->limit = g_heapLimit;
    m_heap->ctx = duk_create_heap(&Allocate, &Reallocate, &Free, m_heap, &Fatal);
    if (!m_heap->ctx)
    {
        Log("item script: no interpreter heap could be made");
        return;
    }
    if (duk_safe_call(m_heap->ctx, &RegisterNatives, nullptr, 0, 1) != DUK_EXEC_SUCCESS)
    {
        Log("item script: the natives could not be registered");
        duk_destroy_heap(m_heap->ctx);
        // A null context marks the runner as unusable: Run then returns at once and the destructor
        // has no heap to destroy.
        m_heap->ctx = nullptr;
        return;
    }
    duk_pop(m_heap->ctx);
}

ScriptRunner::~ScriptRunner()
{
    // Destroying the heap calls Free, which still writes to the record, so the record goes last.
    if (m_heap->ctx)
        duk_destroy_heap(m_heap->ctx);
    delete m_heap;
}

// Cuts the seed into six fields of five bits and one of two; each non-zero field changes the four
// state words by its value. Seed 77 gives 13 in field 0, 2 in field 1 and zeros after that. A
// second call would build on the first.
void ScriptRunner::SetSeed(uint32_t seed)
{
    static const int c_shifts[] = {0, 5, 10, 15, 20, 25, 30};
    static const int c_widths[] = {5, 5, 5, 5, 5, 5, 2};
    for (int field = 0; field < 7; ++field)
    {
        const uint32_t n = (seed >> c_shifts[field]) & ((1u << c_widths[field]) - 1u);
        // A zero field would also shift a 32-bit word by 32, which is undefined.
        if (n == 0)
            continue;
        const uint32_t s0 = m_state[0], s1 = m_state[1], s2 = m_state[2], s3 = m_state[3];
        if (field % 2 == 0)
        {
            const uint32_t top = ((1u << n) - 1u) << (32 - n);
            m_state[0] = (s3 & top) | (s0 << n);
            m_state[1] = (s1 << n) | (s0 & top);
            m_state[2] = (s2 << n) | (s1 & top);
            m_state[3] = (s3 << n) | (s2 & top);
        }
        else
        {
            // Odd fields rotate the 128 bits right by n, with word 0 as the highest: the low n
            // bits of each word move to the top of the next, and those of word 3 wrap round to
            // word 0.
            const uint32_t low = (1u << n) - 1u;
            m_state[0] = ((s3 & low) << (32 - n)) | (s0 >> n);
            m_state[1] = ((s0 & low) << (32 - n)) | (s1 >> n);
            m_state[2] = ((s1 & low) << (32 - n)) | (s2 >> n);
            m_state[3] = ((s2 & low) << (32 - n)) | (s3 >> n);
        }
    }
}

// One step of a four-word xorshift generator: the words move down one place and the new one
// becomes word 3. The divisor is the largest 32-bit value, so a word of 0xFFFFFFFF gives exactly
// 1.0.
double ScriptRunner::NextRandom()
{
    const uint32_t t = m_state[0] ^ (m_state[0] << 11);
    m_state[0] = m_state[1];
    m_state[1] = m_state[2];
    m_state[2] = m_state[3];
    m_state[3] = m_state[3] ^ (m_state[3] >> 19) ^ t ^ (t >> 8);
    return m_state[3] / 4294967295.0;
}

void ScriptRunner::Run(const char* script)
{
    duk_context* ctx = m_heap->ctx;
    if (!ctx || !script)
        return;
    const char* name = m_item ? m_item->GetName() : "";
    RunCall call{name ? name : "", script};
    if (duk_safe_call(ctx, &RunScriptText, &call, 0, 1) != DUK_EXEC_SUCCESS)
        Log("item script %s failed: %s", call.name, duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
}

double ScriptRunner::GetInventory(const char* id)
{
    UserInventory* inventory = m_services ? m_services->GetUserInventory(m_user) : nullptr;
    return inventory ? inventory->GetCount(id) : 0.0;
}

double ScriptRunner::GetCurrency(const char* id)
{
    UserBank* bank = m_services ? m_services->GetUserBank(m_user) : nullptr;
    return bank ? bank->GetBalance(id) : 0.0;
}

double ScriptRunner::GetAchievement(const char* id)
{
    UserAchievements* achievements = m_services ? m_services->GetUserAchievements(m_user) : nullptr;
    return achievements ? achievements->GetProgress(id) : 0.0;
}

// Arguments are checked before any work: a type error unwinds at once, with nothing of ours on the
// frames it skips. The work itself calls nothing of the interpreter's that can raise an error.
int ScriptRunner::CallNative(duk_hthread* ctx, int index)
{
    switch (index)
    {
    case 0: // getBundleName
        duk_push_string(ctx, m_item && m_item->GetName() ? m_item->GetName() : "");
        return 1;
    case 1: // getBundleCount
        duk_push_int(ctx, m_bundleCount);
        return 1;
    case 2: // setFinalBundleCount
        m_finalBundleCount = TruncateToInt32(RequireNumber(ctx, 0));
        return 0;
    case 3: // getRandom
        duk_push_number(ctx, NextRandom());
        return 1;
    case 4: // getTime
        duk_push_number(ctx, static_cast<double>(m_time));
        return 1;
    case 5: // getParam
    {
        const char* key = RequireString(ctx, 0);
        IValue* value = nullptr;
        // Only null or object parameters are looked up by key; with another kind, value stays null
        // and the script gets null.
        if (m_params.IsNull() || m_params.IsObject())
            value = &m_params[key];
        PushJson(ctx, value, 0);
        return 1;
    }
    case 6: // unpackItem
    {
        const char* id = RequireString(ctx, 0);
        const int32_t count = TruncateToInt32(RequireNumber(ctx, 1));
        const double time = RequireNumber(ctx, 3);
        const double seed = RequireNumber(ctx, 4);
        // Clears what an earlier call left, so that a data argument that is no object, such as
        // undefined or a number, is passed on as null.
        m_scratch.Assign(JsonValue());
        if (duk_is_object(ctx, 2) && !duk_is_function(ctx, 2))
        {
            duk_dup(ctx, 2);
            ConvertCall convert{&m_scratch};
            // The error lies on top of the stack, so duk_throw raises the same one again in the
            // calling script.
            if (duk_safe_call(ctx, &ConvertTop, &convert, 1, 1) != DUK_EXEC_SUCCESS)
                (void)duk_throw(ctx);
            duk_pop(ctx);
        }
        if (!UnpackItem(id, count, m_scratch, TruncateToUInt32(time), TruncateToUInt32(seed)))
            (void)duk_range_error(ctx, "refused");
        return 0;
    }
    case 7: // modifyInventory
    case 8: // modifyInventoryClip
    {
        const char* id = RequireString(ctx, 0);
        const int32_t count = TruncateToInt32(RequireNumber(ctx, 1));
        if (!ModifyInventory(id, count, index == 8))
            (void)duk_range_error(ctx, "refused");
        return 0;
    }
    case 9: // getInventory
    {
        const char* id = RequireString(ctx, 0);
        duk_push_number(ctx, GetInventory(id));
        return 1;
    }
    case 10: // modifyCurrency
    case 11: // modifyCurrencyClip
    {
        const char* id = RequireString(ctx, 0);
        const double amount = RequireNumber(ctx, 1);
        if (!ModifyCurrency(id, amount, index == 11))
            (void)duk_range_error(ctx, "refused");
        return 0;
    }
    case 12: // getCurrency
    {
        const char* id = RequireString(ctx, 0);
        duk_push_number(ctx, GetCurrency(id));
        return 1;
    }
    case 13: // getAchievement
    {
        const char* id = RequireString(ctx, 0);
        duk_push_number(ctx, GetAchievement(id));
        return 1;
    }
    case 14: // modifyAchievement
    {
        const char* id = RequireString(ctx, 0);
        const int32_t amount = TruncateToInt32(RequireNumber(ctx, 1));
        if (!ModifyAchievement(id, amount))
            (void)duk_range_error(ctx, "refused");
        return 0;
    }
    case 15: // unlockAchievement
    {
        const char* id = RequireString(ctx, 0);
        int32_t maximum = 0;
        // Without services, or with an id they do not know, nothing happens and the script goes
        // on. Otherwise the maximum itself is handed over as the amount.
        if (m_services && m_services->GetAchievementMaximum(id, maximum) && !ModifyAchievement(id, maximum))
            (void)duk_range_error(ctx, "refused");
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace Aerie
