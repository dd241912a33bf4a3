/*
 * Feeds decoders from a memory block and chooses the decoder for an input. MemoryInStream keeps
 * its position between 0 and the size, which Read relies on when it subtracts the two.
 * CreateDecoderStream offers the same stream to the registered factories in order until one
 * accepts it, so a factory that declines must leave the stream alive.
 */
#include "engine/audio/audio_decoder_stream.h"

#include "engine/audio/ogg_tremor_decoder_stream.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Plinth
{
bool MemoryInStream::Seek(int64_t offset, int whence)
{
    // The offset is taken as the 32-bit value the decoder's seek callbacks pass through.
    int64_t target = static_cast<int32_t>(offset);
    switch (whence)
    {
    case 0:
        break;
    case 1:
        target += static_cast<int64_t>(m_position);
        break;
    case 2:
        target += static_cast<int64_t>(m_size);
        break;
    default:
        return false;
    }
    // The end itself is a valid position, and a refused seek keeps the old one. With size 100,
    // offset -10 from the end gives 90.
    if (target < 0 || static_cast<uint64_t>(target) > m_size)
        return false;
    m_position = static_cast<uint64_t>(target);
    return true;
}

size_t MemoryInStream::Read(void* dst, size_t elementSize, size_t count)
{
    const uint64_t remaining = m_size - m_position;
    uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    // Dividing avoids relying on the product above, which can wrap for a huge count. With 10 bytes
    // left and five 4-byte elements wanted, two are copied and 2 bytes stay unread.
    if (elementSize != 0 && count > remaining / elementSize)
    {
        count = static_cast<size_t>(remaining / elementSize);
        wanted = static_cast<uint64_t>(count) * elementSize;
    }
    else if (elementSize == 0)
    {
        count = 0;
        wanted = 0;
    }
    if (wanted != 0)
        std::memcpy(dst, m_data + m_position, static_cast<size_t>(wanted));
    m_position += wanted;
    return count;
}

namespace
{
struct FactoryList
{
    std::mutex lock;
    std::vector<AudioDecoders::Factory> factories;
};

// Made on first use, so a decoder is found whatever order the static initialisers ran in; the Ogg
// Vorbis decoder is always the first entry.
FactoryList& Factories()
{
    static FactoryList* s_list = [] {
        FactoryList* list = new FactoryList;
        list->factories.push_back(&AudioDecoder::OggTremorDecoderStream::Create);
        return list;
    }();
    return *s_list;
}
} // namespace

AudioDecoderStream* AudioDecoders::CreateDecoderStream(AudioDecoderStream::InStream* in, bool ownsStream)
{
    std::vector<Factory> factories;
    {
        // The factories run on a copy, outside the lock, so one may call RegisterFactory without
        // deadlocking.
        FactoryList& list = Factories();
        std::lock_guard<std::mutex> guard(list.lock);
        factories = list.factories;
    }
    for (Factory factory : factories)
    {
        if (AudioDecoderStream* decoder = factory(in, ownsStream))
            return decoder;
    }
    if (ownsStream)
        delete in;
    return nullptr;
}

void AudioDecoders::RegisterFactory(Factory factory)
{
    FactoryList& list = Factories();
    std::lock_guard<std::mutex> guard(list.lock);
    list.factories.push_back(factory);
}
} // namespace Plinth
