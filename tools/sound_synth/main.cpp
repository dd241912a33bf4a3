// sound-synth <recipe.txt> <output.ogg>
// Writes the sound a recipe describes (see sound_synth.h) as Ogg Vorbis; the output is replaced only
// when the whole sound was made.

#include "tools/sound_synth/sound_synth.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    // argc counts the program's own name, so 3 means two arguments. Wrong usage exits with 2,
    // other failures with 1.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <recipe.txt> <output.ogg>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    SoundSynthTool::Sound sound;
    std::string error;
    std::vector<unsigned char> bytes;
    // The encoder runs only if the synthesis succeeded, so `error` comes from the step that
    // failed.
    if (!SoundSynthTool::Synthesise(text.str(), sound, error) || !SoundSynthTool::EncodeOggVorbis(sound, bytes, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The temporary file sits beside the output, so the rename stays within one file system.
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "%s: cannot write\n", temporary.c_str());
            return 1;
        }
    }
    // The block above has ended the stream's life, so the file is closed before it takes the
    // output's name.
    if (std::rename(temporary.c_str(), argv[2]) != 0)
    {
        std::fprintf(stderr, "%s: cannot replace\n", argv[2]);
        return 1;
    }
    return 0;
}
