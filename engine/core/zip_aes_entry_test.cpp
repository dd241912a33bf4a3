#include "engine/core/zip_aes_entry.h"

#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/work_group.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

using Plinth::Job;
using Plinth::SmartPtr;
using Plinth::WorkGroup;
using Plinth::ZipAes::DeriveKeys;

namespace
{

struct Derivation
{
    const char* what;
    std::string password;
    size_t saltLength;
    size_t keysLength;
};

// The three key sizes of the format, a password on each side of the hash block where HMAC starts
// hashing its key, and an output past the blocks one pass derives at once.
const Derivation c_derivations[] = {
    {"AES-128 keys", "5f2e9a0c7b1d3e6f", 8, 34},
    {"AES-192 keys", "5f2e9a0c7b1d3e6f8a4c2b0d9e7f1a3c", 12, 50},
    {"AES-256 keys", "5f2e9a0c7b1d3e6f8a4c2b0d9e7f1a3c", 16, 66},
    {"password of a whole hash block", std::string(64, 'p'), 16, 66},
    {"password longer than a hash block", std::string(100, 'k'), 16, 66},
    {"more than one pass of blocks", "pw", 16, 150},
};

std::vector<uint8_t> Salt(size_t length)
{
    std::vector<uint8_t> salt(length);
    for (size_t i = 0; i < length; ++i)
        salt[i] = static_cast<uint8_t>(i * 37 + 11);
    return salt;
}

std::vector<uint8_t> Reference(const Derivation& d)
{
    const std::vector<uint8_t> salt = Salt(d.saltLength);
    std::vector<uint8_t> keys(d.keysLength);
    EXPECT_EQ(1, PKCS5_PBKDF2_HMAC_SHA1(d.password.data(), static_cast<int>(d.password.size()), salt.data(),
                                        static_cast<int>(salt.size()), 1000, static_cast<int>(keys.size()),
                                        keys.data()));
    return keys;
}

std::vector<uint8_t> Derive(const Derivation& d, WorkGroup* workers)
{
    const std::vector<uint8_t> salt = Salt(d.saltLength);
    // A guard byte past the end catches a block written beyond the asked length.
    std::vector<uint8_t> keys(d.keysLength + 1, 0xA5);
    EXPECT_TRUE(DeriveKeys(d.password, salt.data(), salt.size(), keys.data(), d.keysLength, workers));
    EXPECT_EQ(0xA5, keys.back()) << "written past the keys";
    keys.pop_back();
    return keys;
}

// Derives inside a job, as an archive read from a worker does.
class DeriveJob : public Job
{
public:
    DeriveJob(const Derivation& d, WorkGroup& group) : m_derivation(d), m_group(group) {}
    void Begin() override { m_keys = Derive(m_derivation, &m_group); }

    const Derivation& m_derivation;
    WorkGroup& m_group;
    std::vector<uint8_t> m_keys;
};

TEST(ZipAesKeys, EqualOpenSslWithAndWithoutWorkers)
{
    WorkGroup idle;
    WorkGroup busy;
    for (int core = 0; core < 4; ++core)
        busy.AllocateThread(core);
    for (const Derivation& d : c_derivations)
    {
        SCOPED_TRACE(d.what);
        const std::vector<uint8_t> expected = Reference(d);
        EXPECT_EQ(Derive(d, nullptr), expected) << "no group";
        EXPECT_EQ(Derive(d, &idle), expected) << "a group without workers";
        EXPECT_EQ(Derive(d, &busy), expected) << "four workers";
    }
}

// A derivation from inside a job finishes whether its blocks reach another worker or none is free:
// with a single worker the job itself holds it, so the blocks it queued run on its own thread.
TEST(ZipAesKeys, DerivingInsideAWorkerJobCompletes)
{
    const Derivation& d = c_derivations[2];
    const std::vector<uint8_t> expected = Reference(d);
    for (int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        WorkGroup group;
        for (int core = 0; core < workers; ++core)
            group.AllocateThread(core);
        std::vector<SmartPtr<DeriveJob>> jobs;
        for (int n = 0; n < 6; ++n)
        {
            jobs.emplace_back(new DeriveJob(d, group));
            group.QueueJob(SmartPtr<Job>(jobs.back().GetPtr()));
        }
        for (SmartPtr<DeriveJob>& job : jobs)
        {
            job->WaitUntilDone();
            ASSERT_EQ(unsigned(Job::Done), job->GetState());
            EXPECT_EQ(job->m_keys, expected);
        }
    }
}

} // namespace
