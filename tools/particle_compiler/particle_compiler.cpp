// Particle source format: UTF-8 text, one statement per line, words separated by spaces or tabs;
// '#' starts a comment that runs to the end of the line. Statements:
//
//   image <name> <shape> size=<pixels> [param=<0..1>] [points=<3..16>]
//       A particle image the kit draws itself; shape is disc, ring, star, spark or square.
//   image <name> file=<path> size=<pixels>
//       A picture file (PNG or the engine's own texture files) the game decodes, named by its path
//       inside the content (for example particles/ember.png), drawn into a cell of that size.
//   folder <path>
//       Emitters that follow go into this folder ("/" is the root; "a/b" makes both levels).
//   emitter <name> [loop=once|loop|forever] [duration=<ms>] [update=<ms>] [interpolation=yes|no]
//           [interval=<begin>..<end>] [seed=<n>]
//       A new emitter in the current folder; the type lines after it are its particle types.
//   type image=<name> [intense] [burst=<n>] [rate=<per second>] [max=<n>] [life=<ms>[..<ms>]]
//        [speed=<a>[..<b>]] [angle=<degrees>] [spread=<degrees>] [gravity=<x>,<y>]
//        [size=<start>[..<end>]] [colour=<AARRGGBB>[..<AARRGGBB>]] [spin=<a>[..<b>]] [radius=<r>]
//
// Ranges written as one value use it for both ends. Anything else, including an unknown key, a
// value out of the file's limits or a duplicate name, is an error naming its line.

#include "tools/particle_compiler/particle_compiler.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace ParticleCompiler
{
namespace
{
using namespace Plinth;

// Cuts the line at the first '#', even in the middle of a word, and splits the rest on white
// space. Without a '#', find gives npos and substr keeps the whole line. A blank or comment-only
// line gives an empty list, which ParseSource skips. A carriage return counts as white space too,
// so sources with CRLF line ends read the same.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;)
    {
        words.push_back(word);
    }
    return words;
}

// Succeeds when the whole text is one number: strtof stops at the first character it can't use, so
// "12px" leaves end short of the text's end and fails. `out` may already be written when this
// returns false, so callers must drop the value then.
bool Number(const std::string& text, float& out)
{
    // For an empty text, end would equal both the start and the end of the text and the test below
    // would pass it as 0, so "rate=" would be taken as a number.
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    // strtof sets errno on a range error but doesn't clear it on success, so a value left by an
    // earlier call would fail a good number.
    errno = 0;
    out = std::strtof(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size();
}

bool Unsigned(const std::string& text, uint32_t& out, int base = 10)
{
    // strtoull accepts a sign and wraps negative values: "-18446744073709551615" would come back
    // as 1. Signs are refused before it runs.
    if (text.empty() || text[0] == '-' || text[0] == '+')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, base);
    // The value is held in 64 bits, so 4294967296 is seen as too large here and not cut down to 0
    // by the cast. `out` is written only on success, unlike in Number.
    if (errno != 0 || end != text.c_str() + text.size() || value > 0xFFFFFFFFull)
    {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// Reads "a..b" or a single value with the given parser, which handles one end at a time.
// "100..250" gives low 100 and high 250, while "100" is parsed twice and gives 100 for both. In
// "100.." the second half is empty, which the parsers used here refuse. The ends are not compared,
// so a size can shrink, as in "8..0".
template <typename T, typename Parse>
bool Range(const std::string& text, T& low, T& high, Parse parse)
{
    const size_t dots = text.find("..");
    if (dots == std::string::npos)
    {
        return parse(text, low) && parse(text, high);
    }
    return parse(text.substr(0, dots), low) && parse(text.substr(dots + 2), high);
}

// The length test makes the alpha digits compulsory: "fff" is refused, and "FF8000FF" becomes
// 0xFF8000FF with alpha in the top byte.
bool Colour(const std::string& text, uint32_t& out)
{
    return text.size() == 8 && Unsigned(text, out, 16);
}

// State carried from one statement to the next while a source is read. Statements refer back only
// to what earlier lines declared, so their order in the source matters. The parser is used for one
// source and is done after the first failure.
struct Parser
{
    Ptc::File file;
    // Image name to its index in file.images. Types store the index, so entries of file.images
    // must not be reordered or removed once added.
    std::map<std::string, uint16_t> images;
    // Index in file.folders of the folder that new emitters go into. 0 is the root, which
    // ParseSource adds before the first statement.
    uint16_t folder = 0;
    unsigned line = 0;
    std::string error;

    // Returns false so that a statement can record its message and give up in one return.
    bool Fail(const std::string& message)
    {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    bool Image(const std::vector<std::string>& w)
    {
        if (w.size() < 3)
        {
            return Fail("image needs a name and a shape");
        }
        static const std::map<std::string, Ptc::ImageShape> Shapes = {{"disc", Ptc::ImageShape::SoftDisc},
                                                                      {"ring", Ptc::ImageShape::Ring},
                                                                      {"star", Ptc::ImageShape::Star},
                                                                      {"spark", Ptc::ImageShape::Spark},
                                                                      {"square", Ptc::ImageShape::Square}};
        Ptc::Image image;
        // The third word is either a picture path or a shape name, so a file image never reaches
        // the shape table.
        if (w[2].compare(0, 5, "file=") == 0)
        {
            image.shape = Ptc::ImageShape::File;
            image.file = w[2].substr(5);
            // Cleared so that a file image doesn't depend on the model's starting value. A file
            // image given param=0.5 is refused later by Validate.
            image.parameter = 0.0f;
        }
        else
        {
            const auto shape = Shapes.find(w[2]);
            if (shape == Shapes.end())
            {
                return Fail("unknown shape '" + w[2] + "'");
            }
            image.shape = shape->second;
        }
        // The name is tested before anything is added, because emplace would keep the old index
        // for a repeated name while push_back still added a second image.
        if (images.count(w[1]) || file.images.size() >= Ptc::MaxImages)
        {
            return Fail("duplicate image or too many images");
        }
        // Only a star starts with points, five of them. A points= setting in the loop below
        // replaces this default.
        image.points = image.shape == Ptc::ImageShape::Star ? 5 : 0;
        for (size_t i = 3; i < w.size(); ++i)
        {
            const size_t eq = w[i].find('=');
            const std::string key = w[i].substr(0, eq);
            // Without an '=' eq is npos, and eq + 1 would wrap to 0 and make the whole word its
            // own value. A bare "size" gets an empty value here, which the number parsers refuse.
            const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            uint32_t n = 0;
            if (key == "size" && Unsigned(value, n) && n <= 0xFFFF)
            {
                image.size = static_cast<uint16_t>(n);
            }
            else if (key == "points" && Unsigned(value, n) && n <= 0xFF)
            {
                image.points = static_cast<uint8_t>(n);
            }
            else if (key != "param" || !Number(value, image.parameter))
            {
                return Fail("bad image setting '" + w[i] + "'");
            }
        }
        // The index is the list's size before the push, so this line must stay ahead of push_back.
        images.emplace(w[1], static_cast<uint16_t>(file.images.size()));
        file.images.push_back(image);
        return true;
    }

    // Finds or creates each level of the path and leaves `folder` at the last one. In a new file
    // "a/b" adds "a" as index 1 with parent 0, then "b" as index 2 with parent 1. A later "a/c"
    // finds index 1 again and adds only "c".
    bool Folder(const std::vector<std::string>& w)
    {
        if (w.size() != 2)
        {
            return Fail("folder needs one path");
        }
        // Every path starts from the root, not from the folder of the previous statement.
        folder = 0;
        std::istringstream parts(w[1]);
        for (std::string part; std::getline(parts, part, '/');)
        {
            // Leading and doubled slashes give empty parts. Skipping them makes "/" stay at the
            // root and "/a//b" mean "a/b".
            if (part.empty())
            {
                continue;
            }
            int found = -1;
            // Starts at 1 because entry 0 is the root itself. The parent has to match as well as
            // the name, since two folders may hold subfolders of the same name.
            for (size_t i = 1; i < file.folders.size(); ++i)
            {
                if (file.folders[i].parent == folder && file.folders[i].name == part)
                {
                    found = static_cast<int>(i);
                }
            }
            if (found < 0)
            {
                if (file.folders.size() >= Ptc::MaxFolders)
                {
                    return Fail("too many folders");
                }
                found = static_cast<int>(file.folders.size());
                file.folders.push_back(Ptc::Folder{part, folder});
            }
            folder = static_cast<uint16_t>(found);
        }
        return true;
    }

    // Adds the emitter once all its settings have been read, which makes it the one that following
    // type lines attach to. Repeated names are not looked for here; Validate reports them at the
    // end.
    bool Emitter(const std::vector<std::string>& w)
    {
        if (w.size() < 2)
        {
            return Fail("emitter needs a name");
        }
        if (file.emitters.size() >= Ptc::MaxEmitters)
        {
            return Fail("too many emitters");
        }
        Ptc::Emitter emitter;
        emitter.name = w[1];
        emitter.folder = folder;
        for (size_t i = 2; i < w.size(); ++i)
        {
            const size_t eq = w[i].find('=');
            const std::string key = w[i].substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            // Starts false for each word, so an unknown key, which matches no branch, fails in the
            // same way as a bad value.
            bool ok = false;
            if (key == "loop")
            {
                ok = true;
                if (value == "once")
                    emitter.loopMode = Ptc::LoopMode::Once;
                else if (value == "loop")
                    emitter.loopMode = Ptc::LoopMode::Loop;
                else if (value == "forever")
                    emitter.loopMode = Ptc::LoopMode::Forever;
                else
                    ok = false;
            }
            else if (key == "interpolation")
            {
                ok = value == "yes" || value == "no";
                emitter.interpolation = value == "yes";
            }
            else if (key == "duration")
                ok = Number(value, emitter.duration);
            else if (key == "update")
                ok = Number(value, emitter.updateTime);
            else if (key == "interval")
                ok = Range(value, emitter.intervalBegin, emitter.intervalEnd, Number);
            else if (key == "seed")
                ok = Unsigned(value, emitter.seed);
            if (!ok)
            {
                return Fail("bad emitter setting '" + w[i] + "'");
            }
        }
        file.emitters.push_back(emitter);
        return true;
    }

    // Adds a particle type to the emitter declared last. The image must already have been declared
    // on an earlier line, because its name is turned into an index at once.
    bool Type(const std::vector<std::string>& w)
    {
        if (file.emitters.empty())
        {
            return Fail("type before any emitter");
        }
        Ptc::ParticleType type;
        bool hasImage = false;
        for (size_t i = 1; i < w.size(); ++i)
        {
            const size_t eq = w[i].find('=');
            const std::string key = w[i].substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            bool ok = false;
            if (key == "image")
            {
                const auto found = images.find(value);
                // Sets both flags from the one lookup. An unknown name fails the line below, so
                // hasImage can't stay true from a failed lookup.
                ok = hasImage = found != images.end();
                if (ok)
                    type.image = found->second;
            }
            else if (key == "intense")
                ok = type.intense = eq == std::string::npos;
            else if (key == "burst")
                ok = Unsigned(value, type.burst);
            else if (key == "rate")
                ok = Number(value, type.rate);
            else if (key == "max")
                ok = Unsigned(value, type.maxParticles);
            else if (key == "life")
                ok = Range(value, type.lifeMin, type.lifeMax, Number);
            else if (key == "speed")
                ok = Range(value, type.speedMin, type.speedMax, Number);
            else if (key == "angle")
                ok = Number(value, type.angle);
            else if (key == "spread")
                ok = Number(value, type.spread);
            else if (key == "size")
                ok = Range(value, type.sizeStart, type.sizeEnd, Number);
            else if (key == "colour")
                ok = Range(value, type.colourStart, type.colourEnd, Colour);
            else if (key == "spin")
                ok = Range(value, type.spinMin, type.spinMax, Number);
            else if (key == "radius")
                ok = Number(value, type.radius);
            else if (key == "gravity")
            {
                // "0,9.5" gives x 0 and y 9.5. Number must use up its whole text, so a second
                // comma or an empty half is refused.
                const size_t comma = value.find(',');
                ok = comma != std::string::npos && Number(value.substr(0, comma), type.gravityX) &&
                     Number(value.substr(comma + 1), type.gravityY);
            }
            if (!ok)
            {
                return Fail("bad type setting '" + w[i] + "'");
            }
        }
        // Without this a type line with no image= would quietly keep the index the model starts
        // with.
        if (!hasImage)
        {
            return Fail("type needs an image");
        }
        if (file.emitters.back().types.size() >= Ptc::MaxTypesPerEmitter)
        {
            return Fail("too many types in one emitter");
        }
        file.emitters.back().types.push_back(type);
        return true;
    }

    // Needs at least one word, which ParseSource ensures by skipping empty lines.
    bool Statement(const std::vector<std::string>& w)
    {
        if (w[0] == "image")
            return Image(w);
        if (w[0] == "folder")
            return Folder(w);
        if (w[0] == "emitter")
            return Emitter(w);
        if (w[0] == "type")
            return Type(w);
        return Fail("unknown statement '" + w[0] + "'");
    }
};
} // namespace

// Runs the statements in order and stops at the first that fails. `out` is replaced only after the
// whole source has passed, so on failure the caller's file is unchanged.
bool ParseSource(const std::string& text, Plinth::Ptc::File& out, std::string& error)
{
    Parser parser;
    // Must come before any statement: Folder counts on entry 0 being the root, so the first named
    // folder gets index 1.
    parser.file.folders.push_back(Plinth::Ptc::Folder{});
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        // Counted before the empty-line test, so blank and comment lines count and the number
        // matches the one an editor shows.
        ++parser.line;
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && !parser.Statement(words))
        {
            error = parser.error;
            return false;
        }
    }
    std::string reason;
    // Rules about the whole file can be judged only now. An emitter with no types, for instance,
    // is legal until the source ends without a type line for it.
    if (!Plinth::Ptc::Validate(parser.file, &reason))
    {
        error = "the particle file breaks a limit: " + reason;
        return false;
    }
    out = std::move(parser.file);
    return true;
}

// Nothing is written to disk until the source has parsed and the bytes are complete, so a bad
// source leaves an existing output as it was.
bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error)
{
    std::ifstream input(sourcePath, std::ios::binary);
    if (!input)
    {
        error = sourcePath + ": cannot read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    Plinth::Ptc::File file;
    if (!ParseSource(text, file, error))
    {
        error = sourcePath + ": " + error;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!Plinth::Ptc::Write(file, bytes, &error))
    {
        return false;
    }
    const std::filesystem::path target(outputPath);
    std::error_code failure;
    if (target.has_parent_path())
    {
        // The error code isn't looked at here: if the folder can't be made, opening the temporary
        // file in it fails and the flush test reports that.
        std::filesystem::create_directories(target.parent_path(), failure);
    }
    // Sits beside the target, so the rename stays within one folder. "a.ptc" is written as
    // "a.ptctmp" first.
    const std::string temporary = outputPath + "tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Catches a failed open as well as a failed write, because the stream keeps its error
        // state through both calls.
        if (!output.flush())
        {
            error = temporary + ": cannot write";
            return false;
        }
    }
    std::filesystem::rename(temporary, target, failure);
    if (failure)
    {
        // The message is taken first because remove stores its own result in the same error code.
        error = outputPath + ": " + failure.message();
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}
} // namespace ParticleCompiler
