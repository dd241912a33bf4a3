#pragma once

// Recipe texts to PCM and PCM to Ogg Vorbis. A recipe is one statement a line; a word that begins with
// "#" starts a comment (a "#" inside a word is a sharp).
//
//   rate <22050..48000>         output sample rate (default 44100)
//   channels <1|2>              (default 1)
//   length <seconds>            total length; or "frames <n>" for an exact frame count
//   loop <frame>                writes the comment "LOOPSAMPLES=<frame>"; may be given more than once
//   comment <text>              writes any other comment
//   quality <-0.1..1>           encoder quality (default 0.4)
//   seed <n>                    seed of the noise generator (default 1)
//   layer                       starts a layer; the statements below until the next "layer" set it up:
//     wave <sine|square|saw|triangle|noise|silence>
//     freq <hz>                 (default 440)
//     gain <0..1>               (default 0.5)
//     pan <-1..1>               stereo position (default 0, centre)
//     start <seconds>           where the layer begins (default 0)
//     duration <seconds>        how long it lasts (default: to the end)
//     envelope <attack> <decay> <sustain level> <release>   seconds, and the level held
//     lowpass <hz> / highpass <hz>                          one-pole filters, applied in order
//     notes <step seconds> <step>...                        a sequence, one step each: C4, F#5, Bb3, "-"
//                                                           for a rest, "~" to hold the note before for
//                                                           one more step; each note restarts the
//                                                           envelope, which a held note keeps
//   phrase <name> <step>...     names a run of steps that any later "notes" or "phrase" line plays by
//                               its name; anywhere in the recipe, defined once, before its first use
// A step or a phrase followed by "*<n>" plays n times ("-*16", "verse*2"). Songs are written as
// phrases (a bar or two of one part each) and one "notes" line per layer that arranges them.
// Layers are summed and clipped to 16 bits. The output is fully determined by the recipe.

#include <string>
#include <vector>

namespace SoundSynthTool
{
struct Sound
{
    unsigned rate = 44100;
    unsigned channels = 1;
    std::vector<short> samples; // interleaved
    std::vector<std::string> comments;
    float quality = 0.4f;
    // Where each layer ends, in seconds: its start plus its steps for a layer with notes, else where
    // its duration or the sound ends. A song's arrangement is checked against its length with it.
    std::vector<double> layerEnds;

    unsigned Frames() const { return channels == 0 ? 0 : static_cast<unsigned>(samples.size() / channels); }
};

bool Synthesise(const std::string& recipe, Sound& out, std::string& error);
// Ogg Vorbis with a fixed stream serial, so equal sounds give equal bytes.
bool EncodeOggVorbis(const Sound& sound, std::vector<unsigned char>& out, std::string& error);
} // namespace SoundSynthTool
