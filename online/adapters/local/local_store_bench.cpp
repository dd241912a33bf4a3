// The local provider's store at its expected size (5 objects, 300 attributes in all) written to
// text and read back from it, as each bank change and each start-up does; the file layer's I/O is
// left out. Each should take well under a millisecond of CPU.

#include "online/adapters/local/local_store.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
Plinth::LocalUserStates MakeStore()
{
    Plinth::LocalUserStates users;
    Plinth::LocalUserState& state = users["4f0b2c1e-6d1a-4b8e-9a57-3c2d1e0f9a8b"];
    const char* names[] = {"save", "strings", "events", "medals", "ach"};
    for (int object = 0; object < 5; ++object)
    {
        Aerie::StrongPtr<Aerie::JsonValue> tree(new Aerie::JsonValue());
        tree->Parse("{}");
        for (int i = 0; i < 60; ++i)
        {
            const std::string name =
                std::string("attribute") + std::to_string(object) + "_" + std::to_string(i);
            if (i % 3 == 0)
                (*tree)[name.c_str()] = "a text value of some length";
            else
                Plinth::LocalStore::WriteInteger((*tree)[name.c_str()], int64_t(i) * 1000003);
        }
        state.objects[names[object]] = tree;
    }
    for (const char* currency : {"coins", "gems", "energy", "timeShift", "xpRufus"})
        state.bank[currency] = 123456;
    for (const char* item : {"magnet", "bubble", "smg", "rocket"})
        state.inventory[item] = 3;
    return users;
}

void BM_WriteStore(benchmark::State& state)
{
    const Plinth::LocalUserStates users = MakeStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(Plinth::LocalStore::Write(users));
}
BENCHMARK(BM_WriteStore);

void BM_ReadStore(benchmark::State& state)
{
    const std::string text = Plinth::LocalStore::Write(MakeStore());
    for (auto _ : state)
    {
        Plinth::LocalUserStates users;
        std::string reason;
        benchmark::DoNotOptimize(Plinth::LocalStore::Read(text.data(), text.size(), users, reason));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadStore);
} // namespace
