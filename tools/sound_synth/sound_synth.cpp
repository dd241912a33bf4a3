/*
 * Turns a text recipe into 16-bit samples and packs such samples as an Ogg Vorbis stream.
 * Synthesise first reads the whole recipe into layers and phrases, then renders the layers one
 * after another into a shared mix of doubles, and clamps that mix to 16 bits at the end. For a
 * layer, the oscillator's value is scaled by gain and envelope, run through the filters and
 * panned. The noise state carries over from one layer to the next, so the order of layers affects
 * the result. EncodeOggVorbis takes the finished Sound and needs nothing else from the synthesis.
 */
#include "tools/sound_synth/sound_synth.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace SoundSynthTool
{
namespace
{
// Synthesise casts an index into its table of wave names to this type, so the order here and there
// must stay the same.
enum class Wave
{
    Sine,
    Square,
    Saw,
    Triangle,
    Noise,
    // Adds nothing to the mix, but such a layer still gets its entry in layerEnds.
    Silence
};

// One stage of a layer's filter chain; `lowpass` false means a highpass.
struct Filter
{
    bool lowpass;
    double hz;
};

// One voice of the recipe, with the values it has until a statement changes them. Times are in
// seconds. A layer with notes takes its pitch from them and ignores `freq`.
struct Layer
{
    Wave wave = Wave::Sine;
    double freq = 440.0;
    double gain = 0.5;
    double pan = 0.0;
    double start = 0.0;
    // Negative means the layer lasts until the sound ends; the recipe itself can set positive
    // values only.
    double duration = -1.0;
    bool hasEnvelope = false;
    // `sustain` is a level from 0 to 1, while the other three are lengths in seconds.
    double attack = 0, decay = 0, sustain = 1, release = 0;
    std::vector<Filter> filters;
    double noteStep = 0;
    std::vector<double> notes; // one a step: a frequency, 0 for a rest or c_hold
};

// A step that holds the note before it: the note sounds on without its envelope starting again.
constexpr double c_hold = -1.0;
// Hours of steps at any step length a song uses, and few enough that phrases of repeats of
// repeats are refused long before they fill the memory.
constexpr size_t c_maxSteps = size_t{1} << 20;

using Phrases = std::map<std::string, std::vector<double>>;

// Reads a note such as "F#5" into its frequency, or "-" into 0 for a rest. The MIDI number is
// (octave + 1) * 12 plus the semitone, and 69 is 440 Hz: "A4" gives 5 * 12 + 9 = 69, "Bb4" gives
// 70, about 466.16 Hz. On false, `hz` is not set.
bool ParseNote(const std::string& text, double& hz)
{
    if (text == "-")
    {
        hz = 0;
        return true;
    }
    static const int c_offsets[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (text.empty() || text[0] < 'A' || text[0] > 'G')
        return false;
    int semitone = c_offsets[text[0] - 'A'];
    size_t i = 1;
    if (i < text.size() && text[i] == '#')
        ++semitone, ++i;
    else if (i < text.size() && text[i] == 'b')
        --semitone, ++i;
    // A letter without an octave is no note, which leaves words such as "A" free as phrase names.
    if (i >= text.size())
        return false;
    char* end = nullptr;
    const long octave = std::strtol(text.c_str() + i, &end, 10);
    // Any text after the octave fails the whole word, so "Chorus" or "A4x" is not mistaken for a
    // note.
    if (*end != '\0')
        return false;
    const int midi = static_cast<int>((octave + 1) * 12 + semitone);
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// Appends the steps one word of a "notes" or "phrase" line plays: a note, "-", "~" or a phrase's name,
// any of them with "*<n>" for n times.
bool AppendSteps(const std::string& word, const Phrases& phrases, std::vector<double>& steps, const char*& why)
{
    std::string base = word;
    size_t times = 1;
    const size_t star = word.find('*');
    if (star != std::string::npos)
    {
        base = word.substr(0, star);
        const char* count = word.c_str() + star + 1;
        char* end = nullptr;
        const unsigned long n = std::strtoul(count, &end, 10);
        // strtoul would accept a sign or leading spaces, so the first character must be a digit. A
        // number too large for it comes back as the largest value and is caught by the limit.
        if (*count < '0' || *count > '9' || *end != '\0' || n == 0 || n > c_maxSteps)
        {
            why = "a repeat needs a count after \"*\"";
            return false;
        }
        times = n;
    }
    std::vector<double> single;
    // Points at the one step in `single` or at the stored phrase, so both kinds of word share the
    // code below.
    const std::vector<double>* run = &single;
    double hz;
    if (base == "~")
        single.push_back(c_hold);
    else if (ParseNote(base, hz))
        single.push_back(hz);
    else
    {
        const auto found = phrases.find(base);
        if (found == phrases.end())
        {
            why = "unknown note or phrase";
            return false;
        }
        run = &found->second;
    }
    // Dividing avoids a product that could overflow. With 1000000 steps present, 48576 are left,
    // so a phrase of 100 steps fits 485 times and "*486" is refused. The divisor is not zero:
    // `single` holds one step here, and Synthesise refuses empty phrases.
    if (times > (c_maxSteps - steps.size()) / run->size())
    {
        why = "too many steps";
        return false;
    }
    for (size_t i = 0; i < times; ++i)
        steps.insert(steps.end(), run->begin(), run->end());
    return true;
}

// Gives the level at `t` seconds into a note or layer of `length` seconds. With attack 0.1, decay
// 0.1, sustain 0.5, release 0.2 and length 1, the level is 0.5 at 0.05, 0.75 at 0.15 and 0.25 at
// 0.9.
double Envelope(const Layer& layer, double t, double length)
{
    if (!layer.hasEnvelope)
        return 1.0;
    double level;
    // Rounding can make a note's local time slightly negative; with no attack the level is then 1
    // instead of a division by zero. A decay of zero never reaches the division in the next
    // branch.
    if (t < layer.attack)
        level = layer.attack > 0 ? t / layer.attack : 1.0;
    else if (t < layer.attack + layer.decay)
        level = 1.0 - (1.0 - layer.sustain) * (t - layer.attack) / layer.decay;
    else
        level = layer.sustain;
    // The release is counted back from the end and multiplies whatever stage is running. A release
    // longer than the note starts part-way down: length 0.1 with release 0.2 begins at half level.
    const double releaseStart = length - layer.release;
    if (layer.release > 0 && t > releaseStart)
        level *= std::max(0.0, (length - t) / layer.release);
    return level;
}

// Expects a phase from 0 up to but not including 1, and gives values from -1 to 1. The triangle
// goes from -1 at phase 0 through 0 at 0.25 to 1 at 0.5 and back. `phase` has no effect on noise.
double Oscillator(Wave wave, double phase, uint32_t& noise)
{
    switch (wave)
    {
    case Wave::Sine:
        return std::sin(2.0 * M_PI * phase);
    case Wave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Saw:
        return 2.0 * phase - 1.0;
    case Wave::Triangle:
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Wave::Noise:
        // The multiplication wraps at 32 bits, so a given seed gives the same sequence each time.
        // Reading the word as signed and dividing by 2 to the power 31 gives -1 up to just below
        // 1.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(noise)) / 2147483648.0;
    case Wave::Silence:
        break;
    }
    return 0.0;
}
} // namespace

// Reads the recipe to its end before rendering, so rate, channels and length may stand anywhere in
// it. Phrases are looked up while reading and must come before their use. On false, `error` names
// the line and `out` may hold settings read so far, but no samples.
bool Synthesise(const std::string& recipe, Sound& out, std::string& error)
{
    out = Sound();
    std::vector<Layer> layers;
    double seconds = 1.0;
    long exactFrames = -1;
    uint32_t seed = 1;
    Phrases phrases;
    std::istringstream lines(recipe);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counts blank and comment lines too, so the number in an error matches the recipe's text.
        ++number;
        // A comment starts a word; a "#" inside one is a sharp ("F#5").
        for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1))
        {
            // "notes 0.5 F#5 # lead" keeps its sharp and loses " lead" together with the second
            // "#".
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t')
            {
                line.erase(hash);
                break;
            }
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // Fetched afresh for each line, because adding a layer can move the others in memory.
        // Statements for the whole sound do not end a layer; the latest one stays current.
        Layer* layer = layers.empty() ? nullptr : &layers.back();
        auto needLayer = [&]() { return layer != nullptr; };
        if (key == "rate")
        {
            if (!(words >> out.rate) || out.rate < 22050 || out.rate > 48000)
                return fail("rate must be 22050 to 48000");
        }
        else if (key == "channels")
        {
            if (!(words >> out.channels) || out.channels < 1 || out.channels > 2)
                return fail("channels must be 1 or 2");
        }
        else if (key == "length")
        {
            if (!(words >> seconds) || !(seconds > 0))
                return fail("length must be positive");
        }
        else if (key == "frames")
        {
            // When given, the frame count wins over "length", whichever comes first in the recipe.
            if (!(words >> exactFrames) || exactFrames <= 0)
                return fail("frames must be positive");
        }
        else if (key == "loop")
        {
            unsigned long frame;
            if (!(words >> frame))
                return fail("loop needs a frame");
            out.comments.push_back("LOOPSAMPLES=" + std::to_string(frame));
        }
        else if (key == "comment")
        {
            std::string text;
            // Takes the rest of the line with its inner spaces, after skipping those in front.
            std::getline(words >> std::ws, text);
            out.comments.push_back(text);
        }
        else if (key == "quality")
        {
            if (!(words >> out.quality) || out.quality < -0.1f || out.quality > 1.0f)
                return fail("quality must be -0.1 to 1");
        }
        else if (key == "seed")
        {
            if (!(words >> seed))
                return fail("seed needs a number");
        }
        else if (key == "phrase")
        {
            std::string name;
            double hz;
            // AppendSteps tries holds, repeats and notes before phrases, so a phrase named "~",
            // "x*2", "-" or "C4" could never be played.
            if (!(words >> name) || name == "~" || name.find('*') != std::string::npos || ParseNote(name, hz))
                return fail("a phrase needs a name that is no step");
            if (phrases.count(name) != 0)
                return fail("phrase defined twice");
            std::vector<double> steps;
            std::string word;
            const char* why = nullptr;
            while (words >> word)
            {
                if (!AppendSteps(word, phrases, steps, why))
                    return fail(why);
            }
            // AppendSteps divides by a phrase's size, so an empty one must not be stored.
            if (steps.empty())
                return fail("a phrase needs steps");
            // Stored after its steps are read, so a phrase cannot contain itself.
            phrases[name] = std::move(steps);
        }
        else if (key == "layer")
            layers.emplace_back();
        else if (!needLayer())
            return fail("statement outside a layer");
        else if (key == "wave")
        {
            std::string name;
            words >> name;
            // In the order of Wave, since the index found here is cast to it.
            static const char* c_names[] = {"sine", "square", "saw", "triangle", "noise", "silence"};
            size_t i = 0;
            while (i < 6 && name != c_names[i])
                ++i;
            if (i == 6)
                return fail("unknown wave");
            layer->wave = static_cast<Wave>(i);
        }
        else if (key == "freq")
        {
            if (!(words >> layer->freq) || !(layer->freq > 0))
                return fail("freq must be positive");
        }
        else if (key == "gain")
        {
            if (!(words >> layer->gain) || layer->gain < 0 || layer->gain > 1)
                return fail("gain must be 0 to 1");
        }
        else if (key == "pan")
        {
            if (!(words >> layer->pan) || layer->pan < -1 || layer->pan > 1)
                return fail("pan must be -1 to 1");
        }
        else if (key == "start")
        {
            if (!(words >> layer->start) || layer->start < 0)
                return fail("start must not be negative");
        }
        else if (key == "duration")
        {
            if (!(words >> layer->duration) || !(layer->duration > 0))
                return fail("duration must be positive");
        }
        else if (key == "envelope")
        {
            if (!(words >> layer->attack >> layer->decay >> layer->sustain >> layer->release) || layer->attack < 0 ||
                layer->decay < 0 || layer->sustain < 0 || layer->sustain > 1 || layer->release < 0)
                return fail("envelope needs attack, decay, sustain level and release");
            layer->hasEnvelope = true;
        }
        else if (key == "lowpass" || key == "highpass")
        {
            Filter filter{key == "lowpass", 0};
            if (!(words >> filter.hz) || !(filter.hz > 0))
                return fail("filter needs a frequency");
            // Filters add up in the order written, and the sound passes through them in that
            // order.
            layer->filters.push_back(filter);
        }
        else if (key == "notes")
        {
            // Another "notes" line in the same layer adds its steps to the earlier ones, but its
            // step length then applies to them all.
            if (!(words >> layer->noteStep) || !(layer->noteStep > 0))
                return fail("notes needs a step length");
            std::string word;
            const char* why = nullptr;
            while (words >> word)
            {
                if (!AppendSteps(word, phrases, layer->notes, why))
                    return fail(why);
            }
        }
        else
            return fail("unknown statement");
    }

    // A length of 1.5 seconds at 44100 gives 66150 frames.
    const unsigned frames =
        exactFrames > 0 ? static_cast<unsigned>(exactFrames) : static_cast<unsigned>(std::lround(seconds * out.rate));
    // Interleaved by channel, and in doubles so that the sum of layers may pass full scale until
    // it is clamped at the end.
    std::vector<double> mix(static_cast<size_t>(frames) * out.channels, 0.0);
    uint32_t noise = seed;
    for (const Layer& layer : layers)
    {
        // At rate 44100 with 44100 frames, start 0.5 and duration 1 give frames 22050 up to 44100,
        // since the end is cut to the sound's length. A layer that starts past the end renders
        // nothing.
        const unsigned first = static_cast<unsigned>(std::lround(layer.start * out.rate));
        const unsigned last = layer.duration > 0
                                  ? std::min<unsigned>(frames, first + static_cast<unsigned>(std::lround(layer.duration * out.rate)))
                                  : frames;
        // Equal-power pan.
        const double angle = (layer.pan + 1.0) * M_PI / 4.0;
        // Pan -1 gives 1 and 0, the centre gives about 0.707 on both sides, and the squares add up
        // to 1 throughout. With one channel, pan has no effect.
        const double gains[2] = {out.channels == 1 ? 1.0 : std::cos(angle), std::sin(angle)};
        // Two values for each filter, its previous input and output, starting from silence in each
        // layer.
        std::vector<double> state(layer.filters.size() * 2, 0.0);
        // One-pole filters: dt / (rc + dt) for a lowpass, rc / (rc + dt) for a highpass; a song runs
        // millions of frames through them, so they are worked out once a layer.
        std::vector<double> coefficients;
        for (const Filter& filter : layer.filters)
        {
            const double rc = 1.0 / (2.0 * M_PI * filter.hz);
            const double dt = 1.0 / out.rate;
            // At rate 44100 a 1000 Hz filter gets about 0.125 as a lowpass and 0.875 as a
            // highpass.
            coefficients.push_back(filter.lowpass ? dt / (rc + dt) : rc / (rc + dt));
        }
        // For each step, the step its note began on; for that step, how many steps the note lasts.
        std::vector<size_t> begins(layer.notes.size());
        std::vector<size_t> lengths(layer.notes.size(), 1);
        for (size_t i = 0; i < layer.notes.size(); ++i)
        {
            // For "C4 ~ ~ - ~" the begins are 0 0 0 3 3, note 0 lasts 3 steps and the rest at 3
            // lasts 2. A hold in the first step is its own beginning.
            begins[i] = i > 0 && layer.notes[i] == c_hold ? begins[i - 1] : i;
            if (begins[i] != i)
                ++lengths[begins[i]];
        }
        // One entry for each layer, in seconds. With notes it is where the last step ends, even if
        // the sound or the layer's duration stops earlier.
        out.layerEnds.push_back(!layer.notes.empty() ? layer.start + static_cast<double>(layer.notes.size()) * layer.noteStep
                                                     : static_cast<double>(last) / out.rate);
        // Runs on from note to note, so a change of pitch continues the wave where it was instead
        // of jumping to its start.
        double phase = 0.0;
        for (unsigned f = first; f < last; ++f)
        {
            const double t = static_cast<double>(f - first) / out.rate;
            double freq = layer.freq;
            double local = t;
            double span = static_cast<double>(last - first) / out.rate;
            if (!layer.notes.empty())
            {
                const size_t index = static_cast<size_t>(t / layer.noteStep);
                // The steps are used up, so the rest of the layer stays silent.
                if (index >= layer.notes.size())
                    break;
                const size_t begin = begins[index];
                // Taken from the step the note began on, because a hold has no pitch of its own.
                // Time and span are counted from there too, so the envelope stretches over the
                // whole held note.
                freq = layer.notes[begin];
                local = t - static_cast<double>(begin) * layer.noteStep;
                span = static_cast<double>(lengths[begin]) * layer.noteStep;
                // A rest, or a hold with no note before it.
                if (freq <= 0)
                    continue;
            }
            double value = Oscillator(layer.wave, phase, noise) * layer.gain * Envelope(layer, local, span);
            phase += freq / out.rate;
            // Keeps the phase below 1, as Oscillator expects, also when the frequency is above the
            // sample rate.
            phase -= std::floor(phase);
            for (size_t i = 0; i < layer.filters.size(); ++i)
            {
                double& previousIn = state[i * 2];
                double& previousOut = state[i * 2 + 1];
                double filtered;
                if (layer.filters[i].lowpass)
                    filtered = previousOut + coefficients[i] * (value - previousOut);
                else
                    filtered = coefficients[i] * (previousOut + value - previousIn);
                previousIn = value;
                previousOut = filtered;
                // The output of one filter is the input of the next.
                value = filtered;
            }
            for (unsigned c = 0; c < out.channels; ++c)
                mix[static_cast<size_t>(f) * out.channels + c] += value * gains[c];
        }
    }
    out.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
    {
        // A mix value of 1.2 becomes 39320 and is clamped to 32767. The limits are applied to the
        // wider type, since a short would wrap to the wrong sign.
        const long s = std::lround(mix[i] * 32767.0);
        out.samples[i] = static_cast<short>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
    }
    return true;
}

// Writes the stream into memory: three header packets, then the audio in chunks, then the end of
// the stream. The libraries' objects are set up in order of dependence and cleared again before
// returning.
bool EncodeOggVorbis(const Sound& sound, std::vector<unsigned char>& out, std::string& error)
{
    out.clear();
    vorbis_info info;
    vorbis_info_init(&info);
    // The info must be cleared on refusal as well; nothing else has been set up by then.
    if (vorbis_encode_init_vbr(&info, static_cast<long>(sound.channels), static_cast<long>(sound.rate),
                               sound.quality) != 0)
    {
        vorbis_info_clear(&info);
        error = "the encoder refused the rate, channels or quality";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : sound.comments)
        vorbis_comment_add(&comment, text.c_str());
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x504C4E54); // fixed serial: equal input, equal bytes
    ogg_packet header, commentPacket, codePacket;
    // Vorbis needs these three packets first and in this order: identification, comments,
    // codebooks.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    // The page points into memory owned by the stream, so its bytes are copied before the next
    // call on that stream.
    auto append = [&]() {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    // Flushing forces out a page that is not full, so the audio starts on a page of its own, as
    // Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append();

    const unsigned frames = sound.Frames();
    const unsigned chunk = 1024;
    unsigned done = 0;
    bool ended = false;
    while (!ended)
    {
        const unsigned count = std::min(chunk, frames - done);
        // Writing zero frames tells the encoder that the input has ended, so it can finish its
        // last blocks and mark the end of the stream.
        if (count == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            // The encoder wants one array per channel, while the samples are interleaved. In
            // stereo, frame 5 of the second chunk for channel 1 is sample (1024 + 5) * 2 + 1 =
            // 2059.
            for (unsigned f = 0; f < count; ++f)
                for (unsigned c = 0; c < sound.channels; ++c)
                    buffer[c][f] = sound.samples[static_cast<size_t>(done + f) * sound.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // One chunk can complete no block or several, so blocks are drawn until none is ready.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is asked for here: the block goes through the bitrate manager, which hands
            // the packets out below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                // Unlike the flush for the headers, this gives a page only when enough data has
                // gathered or the stream has ended.
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    append();
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // The end of input is announced once; the loop stops here even if no page carried the end
        // mark.
        if (count == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        append();
    // Cleared in reverse order of setup, because the block uses the analysis state and that state
    // uses the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
} // namespace SoundSynthTool
