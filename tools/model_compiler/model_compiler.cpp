// Source format: one statement a line; "#" starts a comment; words are separated by blanks and a
// word in double quotes may hold blanks. The first statement names the kind of file:
//
//   format static | skinned | animation
//   version <float>                 the "Version" value (default 1.0, 2.0 for skinned files)
//
// Models (static and skinned):
//   mesh <name>                     opens a mesh; everything up to the next "mesh" belongs to it
//   parent <name>   matname <name>  chunks the engine reads past
//   diffusetex <name>               "none" for no texture
//   reflectlevel | ambientlevel | speclevel | glosslevel | opacitylevel | selfilluminationlevel |
//   alpha | twosided <float>        the fixed material chunks, values as the file stores them
//                                   (levels in percent; skinned files keep self-illumination as is)
//   specular | diffuse | ambient <r> <g> <b>      colours on a 0 to 255 scale
//   matrix <12 floats>              the mesh matrix as four rows of three
//   mat <key> <value...>            one "PlinthMat" key: rgb_ keys take three 0 to 255 values,
//                                   f_ keys a float, b_ keys 0 or 1, s_ keys a word
//   colour <r> <g> <b> <a>          vertex colour (0 to 1) of the primitives that follow; default 1
//   vertex <px py pz  nx ny nz  u v  r g b a>     one vertex; three make a triangle
//   box <cx cy cz  sx sy sz>        12 triangles, normals per face
//   grid <cx cy cz  width depth  cellsX cellsZ>   a grid in the xz plane facing +y
//   cylinder <cx cy cz  radius height segments>   an open tube along y
//   nofaces                         leaves out the "faces" chunk (the engine skips it anyway)
// Skinned models:
//   bone <name> <parent> [bind <12 floats>] [skin <12 floats>]   one "BONES" entry (parent
//                                   "-sceneroot-" for a top bone); matrices default to identity
//   weight <vertex> <bone> <w> [<bone> <w> ...]  influences of one vertex of the current mesh
//   skin rigid <bone>               every vertex of the mesh follows one bone
//   skin height <boneLow> <boneHigh> <y0> <y1>  weights blend from the low bone at y0 to the high
//                                   bone at y1 (a simple rule for limbs)
//   Bones are named; the file stores their numbers (1 upward in "bone" order, 0 the scene root).
// Animations:
//   bone <name> <parent>            one bone of the "Bones" list
//   frames <count>                  the frame count
//   key <frame> <bone> [rot x y z w] [scale x y z] [trans x y z]   a keyframe; the tool samples
//                                   every frame, linear between keys (rotations normalised), held
//                                   before the first key and after the last
//   materialanim <material> <frames>   opens a material animation
//   mkey <frame> <key> <value...>   a "PlinthMat" key taking effect at that frame
// Every file ends with the four-byte trailer the engine's readers leave unread.

#include "tools/model_compiler/model_compiler.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ModelCompiler
{
namespace
{
// Appends to a vector it holds by reference, so the vector must outlive the writer. Nothing is
// aligned or padded: the bytes follow each other in the order of the calls, and that order is the
// file format.
struct Writer
{
    std::vector<uint8_t>& out;
    void U32(uint32_t v)
    {
        // The lowest byte goes first whatever the host's byte order is: 0x01020304 is stored as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F(float v)
    {
        // Copies the bit pattern instead of converting the value, so 1.0 becomes 0x3F800000 and is
        // stored as 00 00 80 3F. Using memcpy avoids reading a float through an integer pointer,
        // which the language does not allow.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    // The stored length leaves out the closing zero byte, which is written all the same. "abc"
    // takes eight bytes: 3 0 0 0, the three letters and 0.
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    // Chunk names are encoded just like strings; the separate name merely marks in the calling
    // code where a chunk starts.
    void Tag(const std::string& name) { Str(name); }
};

// The twelve floats keep the order of the "vertex" statement: position, normal, u, v, then colour.
// ApplySkinRule relies on this when it reads f[1] as the height.
struct Vertex
{
    float f[12];
};

// Values stay as words until WriteMatKey, because the key's prefix decides whether they are
// numbers or text. A bad value is therefore reported with the mesh or animation name and not with
// a line number.
struct MatKey
{
    std::string key;
    std::vector<std::string> values;
};

// What one "mesh" statement and its followers gather. Vertices form a plain triangle list, three
// in a row for each triangle with no sharing, and a vertex's place in that list is the number that
// "weight" uses.
struct Mesh
{
    std::string name;
    std::vector<std::pair<std::string, std::vector<std::string>>> fixed; // in source order
    bool hasMatrix = false;
    // Three rows of an identity rotation and a zero translation row. It goes into the file only
    // when a "matrix" statement has set hasMatrix.
    float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<MatKey> mat;
    std::vector<Vertex> vertices;
    bool faces = true;
    // Vertex number to pairs of bone number and weight. Entries from "weight" statements are in
    // place before ApplySkinRule runs, and it fills just the gaps.
    std::map<uint32_t, std::vector<std::pair<uint32_t, float>>> weights;
    // The rule is kept as words and resolved when the mesh is written, so "skin" may stand before
    // the shapes it covers and before the bones it names.
    std::string skinRule;
    std::vector<std::string> skinArgs;
};

struct Bone
{
    std::string name, parent;
    float bind[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    float skin[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// The arrays are left uninitialised; a channel may be read only when its flag is set, which is
// what Sample tests first. A key that sets rotation alone therefore leaves scale and translation
// to the keys around it.
struct Key
{
    uint32_t frame;
    bool hasRot = false, hasScale = false, hasTrans = false;
    float rot[4], scale[3], trans[3];
};

struct MaterialAnim
{
    std::string name;
    uint32_t frames = 0;
    std::map<uint32_t, std::vector<MatKey>> keys;
};

// Splits a line on blanks, with carriage returns counted as blanks so that CRLF sources work. The
// quotes are removed, and an empty pair still yields an empty word, so a name may be empty without
// shifting the words after it.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        // Tested only where a word would begin, so "a#b" stays one word and a '#' inside quotes is
        // kept.
        if (line[i] == '#')
            break;
        if (line[i] == '"')
        {
            const size_t close = line.find('"', i + 1);
            // A missing closing quote makes the word run to the end of the line. For "my mesh" in
            // quotes at position 0, the closing quote is at 8, seven characters are taken and
            // scanning goes on at 9.
            const size_t stop = close == std::string::npos ? line.size() : close;
            words.push_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The whole word must be used up: "1.5x" leaves the end pointer at 'x' and fails. An empty word
// needs its own test, since for it the end pointer also stands on the terminating zero.
bool Number(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == 0;
}

// Checks that there are enough words but not that there are no more; statements that must refuse
// extra words compare w.size() themselves. On failure, some of the outputs may already be
// overwritten.
bool Numbers(const std::vector<std::string>& w, size_t from, size_t count, float* out)
{
    if (w.size() < from + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!Number(w[from + i], out[i]))
            return false;
    }
    return true;
}

// Only the text is lowered, so the prefix must be passed in lower case. "RGB_x" then matches
// "rgb_".
bool StartsWithI(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    }
    return true;
}

// The key's prefix selects the encoding of its value: three floats, one float or one string. No
// type or size is stored with it, so a reader has to apply the same prefix rule to stay in step
// with the bytes.
bool WriteMatKey(Writer& w, const MatKey& k, std::string& error)
{
    w.Str(k.key);
    float v[3];
    if (StartsWithI(k.key, "rgb_"))
    {
        // The comma expression sets the message and then yields false. The key name is already in
        // the output by then, which does no harm because the callers pass the failure on and
        // CompileFile writes no file.
        if (!Numbers(k.values, 0, 3, v))
            return error = k.key + " needs three numbers", false;
        w.F(v[0]);
        w.F(v[1]);
        w.F(v[2]);
    }
    else if (StartsWithI(k.key, "f_") || StartsWithI(k.key, "b_"))
    {
        if (!Numbers(k.values, 0, 1, v))
            return error = k.key + " needs a number", false;
        w.F(v[0]);
    }
    else if (StartsWithI(k.key, "s_"))
    {
        if (k.values.size() != 1)
            return error = k.key + " needs one word", false;
        w.Str(k.values[0]);
    }
    return true;
}

// The three corners share one normal and one colour, which gives flat shading. Adding whole
// triangles keeps later triangles lined up with the index groups that WriteModel derives from
// vertex positions.
void AddTriangle(Mesh& m, const float p[3][3], const float n[3], const float uv[3][2], const float c[4])
{
    for (int i = 0; i < 3; ++i)
    {
        Vertex v{{p[i][0], p[i][1], p[i][2], n[0], n[1], n[2], uv[i][0], uv[i][1], c[0], c[1], c[2], c[3]}};
        m.vertices.push_back(v);
    }
}

// The corners must go round the quad in order. It is cut along a to c into a, b, c and a, c, d, so
// both halves keep the winding of the quad; the texture runs from (0, 0) at a to (1, 1) at c.
void AddQuad(Mesh& m, const float a[3], const float b[3], const float c[3], const float d[3], const float n[3],
             const float colour[4])
{
    const float p0[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
    const float uv0[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    AddTriangle(m, p0, n, uv0, colour);
    const float p1[3][3] = {{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}};
    const float uv1[3][2] = {{0, 0}, {1, 1}, {0, 1}};
    AddTriangle(m, p1, n, uv1, colour);
}

void AddBox(Mesh& m, const float* a, const float* colour)
{
    // Sizes are full extents, halved here because the corners are measured from the centre.
    const float cx = a[0], cy = a[1], cz = a[2], hx = a[3] / 2, hy = a[4] / 2, hz = a[5] / 2;
    // Each face as its normal and two in-plane axes, wound counter-clockwise seen from outside.
    const float faces[6][9] = {{1, 0, 0, 0, 0, -1, 0, 1, 0},  {-1, 0, 0, 0, 0, 1, 0, 1, 0},
                               {0, 1, 0, 1, 0, 0, 0, 0, -1},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
                               {0, 0, 1, 1, 0, 0, 0, 1, 0},   {0, 0, -1, -1, 0, 0, 0, 1, 0}};
    for (const float* f : faces)
    {
        float corner[4][3];
        // The signs walk round the face: low-low, high-low, high-high, low-high. For a box of size
        // 2 at the origin, the +x face gives (1,-1,1), (1,-1,-1), (1,1,-1), (1,1,1), whose winding
        // points along +x.
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Each axis is scaled by its own half size. The normal and the two in-plane axes
                // each touch a different coordinate, so one formula serves the six faces.
                const float h = i == 0 ? hx : (i == 1 ? hy : hz);
                const float centre = i == 0 ? cx : (i == 1 ? cy : cz);
                corner[k][i] = centre + (f[i] + f[3 + i] * su[k] + f[6 + i] * sv[k]) * h;
            }
        }
        // The row itself is passed as the normal: its first three numbers are the normal and
        // AddTriangle reads no further.
        AddQuad(m, corner[0], corner[1], corner[2], corner[3], f, colour);
    }
}

bool AddGrid(Mesh& m, const float* a, const float* colour)
{
    // Fractions are cut off, so 2.9 cells become 2. The limits are checked after that, which
    // refuses 0.5 and keeps a grid to 256 by 256 cells, or 393216 vertices.
    const int nx = static_cast<int>(a[5]), nz = static_cast<int>(a[6]);
    if (nx < 1 || nz < 1 || nx > 256 || nz > 256)
        return false;
    const float n[3] = {0, 1, 0};
    for (int i = 0; i < nx; ++i)
    {
        for (int j = 0; j < nz; ++j)
        {
            // A cell's far edge uses the same expression as the near edge of the next cell, so
            // neighbours meet without cracks. With centre 0, width 10 and 5 cells, the first cell
            // spans -5 to -3.
            const float x0 = a[0] - a[3] / 2 + a[3] * i / nx, x1 = a[0] - a[3] / 2 + a[3] * (i + 1) / nx;
            // The rows run from high z to low z. Going +x first and then -z gives a
            // counter-clockwise winding seen from above, which agrees with the +y normal.
            const float z0 = a[2] + a[4] / 2 - a[4] * j / nz, z1 = a[2] + a[4] / 2 - a[4] * (j + 1) / nz;
            const float p0[3] = {x0, a[1], z0}, p1[3] = {x1, a[1], z0}, p2[3] = {x1, a[1], z1},
                        p3[3] = {x0, a[1], z1};
            AddQuad(m, p0, p1, p2, p3, n, colour);
        }
    }
    return true;
}

// The given centre is the centre of the bottom ring: y runs from there up by the height. At least
// three segments are needed to enclose any space.
bool AddCylinder(Mesh& m, const float* a, const float* colour)
{
    const int segments = static_cast<int>(a[5]);
    if (segments < 3 || segments > 1024)
        return false;
    for (int s = 0; s < segments; ++s)
    {
        const float t0 = 6.2831853f * s / segments, t1 = 6.2831853f * (s + 1) / segments;
        // The sine is subtracted so that growing angles turn from +x towards -z. Together with the
        // upward step to p2, this makes the faces wind outwards.
        const float p0[3] = {a[0] + a[3] * std::cos(t0), a[1], a[2] - a[3] * std::sin(t0)};
        const float p1[3] = {a[0] + a[3] * std::cos(t1), a[1], a[2] - a[3] * std::sin(t1)};
        const float p2[3] = {p1[0], a[1] + a[4], p1[2]};
        const float p3[3] = {p0[0], a[1] + a[4], p0[2]};
        // The flat facet takes the direction of its middle angle. With 4 segments, the first
        // covers 0 to 90 degrees, so its normal is about (0.707, 0, -0.707).
        const float tm = (t0 + t1) / 2;
        const float n[3] = {std::cos(tm), 0, -std::sin(tm)};
        AddQuad(m, p0, p1, p2, p3, n, colour);
    }
    return true;
}

// Everything Parse gathers before a byte is written. Animation keys are filed under the bone's
// name and checked in WriteAnimation, so a "key" may come before its "bone".
struct Source
{
    std::string format;
    float version = -1;
    bool hasVersion = false;
    std::vector<Mesh> meshes;
    std::vector<Bone> bones;
    uint32_t frames = 0;
    bool hasFrames = false;
    std::map<std::string, std::vector<Key>> keys;
    std::vector<MaterialAnim> materialAnims;
};

// Returns the number that the file stores: the position in source order plus one, because 0 stands
// for the scene root. An unknown name gives -1, and if a name occurs twice the first one is found.
int BoneNumber(const Source& s, const std::string& name)
{
    for (size_t i = 0; i < s.bones.size(); ++i)
    {
        if (s.bones[i].name == name)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

// Fills the source one statement at a time. State carried between lines is the current colour and
// the last mesh or material animation opened. On failure the source is left half filled, and
// Compile drops it.
bool Parse(const std::string& text, Source& s, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    float colour[4] = {1, 1, 1, 1};
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    static const char* const c_fixedFloat[] = {"reflectlevel", "ambientlevel", "speclevel", "glosslevel",
                                               "opacitylevel", "selfilluminationlevel", "alpha", "twosided"};
    static const char* const c_fixedColour[] = {"specular", "diffuse", "ambient"};
    while (std::getline(lines, line))
    {
        ++number;
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        const std::string& op = w[0];
        float v[16];
        if (op == "format")
        {
            if (w.size() != 2 || (w[1] != "static" && w[1] != "skinned" && w[1] != "animation"))
                return fail("format is static, skinned or animation");
            s.format = w[1];
            continue;
        }
        if (s.format.empty())
            return fail("the first statement is format");
        // Fetched again for each line, because adding a mesh can move the vector's storage and
        // leave an older pointer dangling.
        Mesh* mesh = s.meshes.empty() ? nullptr : &s.meshes.back();
        const bool model = s.format != "animation";
        if (op == "version")
        {
            if (!Numbers(w, 1, 1, v))
                return fail("version needs a number");
            s.version = v[0];
            s.hasVersion = true;
        }
        else if (op == "mesh" && model)
        {
            if (w.size() != 2)
                return fail("mesh needs a name");
            s.meshes.push_back(Mesh());
            s.meshes.back().name = w[1];
            // A colour set in one mesh must not leak into the next, so the default returns with
            // each "mesh".
            colour[0] = colour[1] = colour[2] = colour[3] = 1;
        }
        else if (op == "bone")
        {
            if (w.size() < 3)
                return fail("bone needs a name and a parent");
            Bone b;
            b.name = w[1];
            b.parent = w[2];
            // A matrix part is its keyword plus 12 numbers, hence the step of 13. A bone with both
            // has 29 words, with keywords at 3 and 16, and the two may come in either order.
            for (size_t i = 3; i < w.size(); i += 13)
            {
                float* target = w[i] == "bind" ? b.bind : (w[i] == "skin" ? b.skin : nullptr);
                if (!target || !Numbers(w, i + 1, 12, target))
                    return fail("bone matrices are bind or skin followed by 12 numbers");
            }
            s.bones.push_back(b);
        }
        else if (!model && op == "frames")
        {
            if (!Numbers(w, 1, 1, v) || v[0] < 0)
                return fail("frames needs a count");
            s.frames = static_cast<uint32_t>(v[0]);
            s.hasFrames = true;
        }
        else if (!model && op == "key")
        {
            if (w.size() < 3 || !Number(w[1], v[0]) || v[0] < 0)
                return fail("key needs a frame and a bone");
            Key k;
            k.frame = static_cast<uint32_t>(v[0]);
            // The loop has no step of its own: each recognised part moves past its keyword and
            // numbers, 5 words for a rotation and 4 for the others. A part with too few numbers
            // matches no branch and ends in the error.
            for (size_t i = 3; i < w.size();)
            {
                if (w[i] == "rot" && Numbers(w, i + 1, 4, k.rot))
                    k.hasRot = true, i += 5;
                else if (w[i] == "scale" && Numbers(w, i + 1, 3, k.scale))
                    k.hasScale = true, i += 4;
                else if (w[i] == "trans" && Numbers(w, i + 1, 3, k.trans))
                    k.hasTrans = true, i += 4;
                else
                    return fail("key parts are rot x y z w, scale x y z, trans x y z");
            }
            s.keys[w[2]].push_back(k);
        }
        else if (!model && op == "materialanim")
        {
            if (w.size() != 3 || !Number(w[2], v[0]) || v[0] < 1)
                return fail("materialanim needs a material name and a frame count");
            MaterialAnim a;
            a.name = w[1];
            a.frames = static_cast<uint32_t>(v[0]);
            s.materialAnims.push_back(a);
        }
        else if (!model && op == "mkey")
        {
            if (s.materialAnims.empty() || w.size() < 3 || !Number(w[1], v[0]) || v[0] < 0)
                return fail("mkey needs a materialanim, a frame and a key");
            // The words after the key may be none at all; the range is then empty, and WriteMatKey
            // reports the missing value.
            MatKey k{w[2], std::vector<std::string>(w.begin() + 3, w.end())};
            s.materialAnims.back().keys[static_cast<uint32_t>(v[0])].push_back(k);
        }
        else if (!model)
            return fail("unknown statement " + op);
        else if (!mesh)
            return fail(op + " before the first mesh");
        else if (op == "parent" || op == "matname" || op == "diffusetex")
        {
            // From here on an open mesh is certain, since the two branches before this one have
            // turned away animations and statements ahead of the first mesh. The later branches
            // use the pointer without testing it.
            if (w.size() != 2)
                return fail(op + " needs one word");
            mesh->fixed.push_back({op, {w[1]}});
        }
        else if (std::find_if(std::begin(c_fixedFloat), std::end(c_fixedFloat),
                              [&](const char* n) { return op == n; }) != std::end(c_fixedFloat))
        {
            // The number is parsed only to check it. The word itself is kept, so that the "fixed"
            // list has one form for names, levels and colours.
            if (!Numbers(w, 1, 1, v) || w.size() != 2)
                return fail(op + " needs one number");
            mesh->fixed.push_back({op, {w[1]}});
        }
        else if (std::find_if(std::begin(c_fixedColour), std::end(c_fixedColour),
                              [&](const char* n) { return op == n; }) != std::end(c_fixedColour))
        {
            if (!Numbers(w, 1, 3, v) || w.size() != 4)
                return fail(op + " needs three numbers");
            mesh->fixed.push_back({op, {w[1], w[2], w[3]}});
        }
        else if (op == "matrix")
        {
            if (!Numbers(w, 1, 12, mesh->matrix))
                return fail("matrix needs 12 numbers");
            mesh->hasMatrix = true;
        }
        else if (op == "mat")
        {
            if (w.size() < 2)
                return fail("mat needs a key");
            mesh->mat.push_back(MatKey{w[1], std::vector<std::string>(w.begin() + 2, w.end())});
        }
        else if (op == "colour")
        {
            if (!Numbers(w, 1, 4, colour))
                return fail("colour needs four numbers");
        }
        else if (op == "vertex")
        {
            Vertex vx;
            if (!Numbers(w, 1, 12, vx.f))
                return fail("vertex needs 12 numbers");
            mesh->vertices.push_back(vx);
        }
        else if (op == "box")
        {
            if (!Numbers(w, 1, 6, v))
                return fail("box needs centre and size");
            AddBox(*mesh, v, colour);
        }
        else if (op == "grid")
        {
            // The shape function does its range check before adding anything, so both kinds of
            // failure can share this message.
            if (!Numbers(w, 1, 7, v) || !AddGrid(*mesh, v, colour))
                return fail("grid needs centre, width, depth and 1 to 256 cells each way");
        }
        else if (op == "cylinder")
        {
            if (!Numbers(w, 1, 6, v) || !AddCylinder(*mesh, v, colour))
                return fail("cylinder needs centre, radius, height and 3 to 1024 segments");
        }
        else if (op == "nofaces")
            mesh->faces = false;
        else if (op == "weight" && s.format == "skinned")
        {
            // The statement and the vertex number take two words and the rest must pair up:
            // "weight 5 arm 0.5 leg 0.5" has 6 words and leaves 4. A minimum of 4 words asks for
            // at least one pair.
            if (w.size() < 4 || (w.size() - 2) % 2 != 0 || !Number(w[1], v[0]) || v[0] < 0)
                return fail("weight needs a vertex and bone and weight pairs");
            auto& list = mesh->weights[static_cast<uint32_t>(v[0])];
            for (size_t i = 2; i + 1 < w.size(); i += 2)
            {
                // The name becomes a number at once, so here the bone must already be declared,
                // unlike in "skin", whose names are looked up when writing.
                const int bone = BoneNumber(s, w[i]);
                if (bone < 0 || !Number(w[i + 1], v[1]))
                    return fail("weight names bone " + w[i] + ", which no earlier bone statement declares");
                list.push_back({static_cast<uint32_t>(bone), v[1]});
            }
        }
        else if (op == "skin" && s.format == "skinned")
        {
            if (w.size() < 3 || (w[1] == "rigid" && w.size() != 3) || (w[1] == "height" && w.size() != 6) ||
                (w[1] != "rigid" && w[1] != "height"))
                return fail("skin is rigid <bone> or height <low> <high> <y0> <y1>");
            mesh->skinRule = w[1];
            mesh->skinArgs.assign(w.begin() + 2, w.end());
        }
        else
            return fail("unknown statement " + op);
    }
    if (s.format.empty())
    {
        error = "no format statement";
        return false;
    }
    return true;
}

// Turns the mesh's "skin" rule into weights. It runs from WriteModel, after parsing, when the
// vertices and bones are complete; a mesh without a rule passes through unchanged.
bool ApplySkinRule(const Source& s, Mesh& m, std::string& error)
{
    if (m.skinRule.empty())
        return true;
    const int a = BoneNumber(s, m.skinArgs[0]);
    // A rigid rule has one bone, so the second takes the same number and the check below covers
    // both rules.
    const int b = m.skinRule == "height" ? BoneNumber(s, m.skinArgs[1]) : a;
    if (a < 0 || b < 0)
        return error = "mesh " + m.name + ": skin names an unknown bone", false;
    float y0 = 0, y1 = 1;
    // Equal heights are refused because their difference is the divisor below. The first may be
    // the larger: with y0 = 2 and y1 = 0, a vertex at 2 still follows the low bone.
    if (m.skinRule == "height" && (!Number(m.skinArgs[2], y0) || !Number(m.skinArgs[3], y1) || y0 == y1))
        return error = "mesh " + m.name + ": skin height needs two different heights", false;
    for (uint32_t i = 0; i < m.vertices.size(); ++i)
    {
        // A vertex with its own "weight" statement keeps it, so a rule can cover the mesh while
        // single vertices are set by hand.
        if (m.weights.count(i))
            continue;
        if (m.skinRule == "rigid")
        {
            m.weights[i] = {{static_cast<uint32_t>(a), 1.0f}};
            continue;
        }
        // With heights 0 and 2, a vertex at 0.5 gives t = 0.25: the low bone gets 0.75 and the
        // high one 0.25. The position is used as written in the source, before any mesh matrix.
        float t = (m.vertices[i].f[1] - y0) / (y1 - y0);
        t = std::clamp(t, 0.0f, 1.0f);
        // Beyond the ends a single full influence is stored, which avoids a second entry of zero
        // weight.
        if (t <= 0.0f)
            m.weights[i] = {{static_cast<uint32_t>(a), 1.0f}};
        else if (t >= 1.0f)
            m.weights[i] = {{static_cast<uint32_t>(b), 1.0f}};
        else
            m.weights[i] = {{static_cast<uint32_t>(a), 1.0f - t}, {static_cast<uint32_t>(b), t}};
    }
    return true;
}

// Writes the header, then the chunks of each mesh, then the bones. The source is not const because
// ApplySkinRule adds weights to the meshes on the way.
bool WriteModel(Source& s, Writer& w, std::string& error)
{
    const bool skinned = s.format == "skinned";
    w.Tag("CorvaneMesh");
    w.Tag("Version");
    w.F(s.hasVersion ? s.version : (skinned ? 2.0f : 1.0f));
    w.Tag("MeshCount");
    w.U32(static_cast<uint32_t>(s.meshes.size()));
    for (Mesh& m : s.meshes)
    {
        if (!ApplySkinRule(s, m, error))
            return false;
        w.Tag("Name");
        w.Str(m.name);
        w.Tag("Matcount");
        w.F(1.0f);
        // The chunks follow the order of the source lines. A statement given twice is also written
        // twice.
        for (const auto& [name, values] : m.fixed)
        {
            w.Tag(name);
            if (name == "parent" || name == "matname" || name == "diffusetex")
                w.Str(values[0]);
            else
            {
                // No error check is needed here, because Parse accepted these words as numbers
                // before storing them.
                for (const std::string& value : values)
                    w.F(std::strtof(value.c_str(), nullptr));
            }
        }
        if (!m.mat.empty())
        {
            w.Tag("PlinthMat");
            w.F(1.0f);
            for (const MatKey& k : m.mat)
            {
                if (!WriteMatKey(w, k, error))
                    return error = "mesh " + m.name + ": " + error, false;
            }
            // No key count is stored, so this string is what marks the end of the block.
            w.Str("MatEnd");
        }
        const uint32_t triangles = static_cast<uint32_t>(m.vertices.size() / 3);
        if (m.faces)
        {
            w.Tag("faces");
            w.F(static_cast<float>(triangles));
            for (uint32_t t = 0; t < triangles; ++t)
            {
                // Vertices are not shared, so the indices simply count up: triangle 1 uses 3, 4
                // and 5. They are stored as floats, which hold whole numbers exactly up to
                // 16777216.
                w.F(static_cast<float>(3 * t));
                w.F(static_cast<float>(3 * t + 1));
                w.F(static_cast<float>(3 * t + 2));
                w.F(0.0f);
            }
        }
        w.Tag("verts");
        w.F(static_cast<float>(m.vertices.size()));
        w.F(0.0f);
        for (const Vertex& v : m.vertices)
        {
            for (float f : v.f)
                w.F(f);
        }
        if (m.hasMatrix)
        {
            w.Tag("matrix0");
            for (float f : m.matrix)
                w.F(f);
        }
        // Left out when no vertex has a weight. ApplySkinRule has run by now, so weights from a
        // rule count as well.
        if (skinned && !m.weights.empty())
        {
            w.Tag("SKINMODIFIER");
            w.U32(static_cast<uint32_t>(m.vertices.size()));
            for (uint32_t i = 0; i < m.vertices.size(); ++i)
            {
                const auto found = m.weights.find(i);
                if (found == m.weights.end())
                {
                    // The list carries no vertex numbers, so a vertex without influences must
                    // still write its zero count, or the later entries would shift to the wrong
                    // vertices.
                    w.U32(0);
                    continue;
                }
                w.U32(static_cast<uint32_t>(found->second.size()));
                for (const auto& [bone, weight] : found->second)
                {
                    w.U32(bone);
                    w.F(weight);
                }
            }
        }
    }
    if (skinned && !s.bones.empty())
    {
        // The order of this list gives the bone numbers their meaning: the weights written above
        // hold BoneNumber's position plus one.
        w.Tag("BONES");
        w.F(static_cast<float>(s.bones.size()));
        for (const Bone& b : s.bones)
        {
            w.Str(b.name);
            w.Str(b.parent);
            for (float f : b.bind)
                w.F(f);
            for (float f : b.skin)
                w.F(f);
        }
    }
    return true;
}

// The value of one channel of a bone at a frame: linear between the keys that set it.
template <size_t N>
void Sample(const std::vector<Key>& keys, uint32_t frame, bool Key::*has, float (Key::*value)[N], const float* rest,
            float* out)
{
    // The closest keys at or before and at or after the frame, among those that set this channel.
    // The list is searched in full, so the keys need not be in frame order.
    const Key* before = nullptr;
    const Key* after = nullptr;
    for (const Key& k : keys)
    {
        if (!(k.*has))
            continue;
        // The >= lets the later of two keys on the same frame win. At that frame the other search
        // may hold the first of them, but t is then 0 and the value comes from this one.
        if (k.frame <= frame && (!before || k.frame >= before->frame))
            before = &k;
        if (k.frame >= frame && (!after || k.frame < after->frame))
            after = &k;
    }
    // No key sets this channel, so the rest value given by the caller is used for the frame.
    if (!before && !after)
    {
        std::copy(rest, rest + N, out);
        return;
    }
    // Ahead of the first key, or past the last, both ends become the same key. That makes t zero
    // below and holds the key's value.
    if (!before)
        before = after;
    if (!after)
        after = before;
    // With keys at 10 and 20, frame 15 gives 5 / 10 = 0.5. Equal frames are split off to avoid a
    // division by zero, and otherwise before <= frame < after, so the unsigned differences cannot
    // wrap.
    const float t = after->frame == before->frame
                        ? 0.0f
                        : static_cast<float>(frame - before->frame) / static_cast<float>(after->frame - before->frame);
    for (size_t i = 0; i < N; ++i)
        out[i] = (before->*value)[i] + ((after->*value)[i] - (before->*value)[i]) * t;
}

bool WriteAnimation(const Source& s, Writer& w, std::string& error)
{
    // Checks the keys before writing anything. Sampling looks keys up by declared bone, so without
    // this check a misspelt bone name would be passed over silently.
    for (const auto& [bone, keys] : s.keys)
    {
        if (BoneNumber(s, bone) < 0)
            return error = "key names bone " + bone + ", which no bone statement declares", false;
        for (const Key& k : keys)
        {
            // Frames count from 0, so 10 frames allow keys from 0 to 9. Without a "frames"
            // statement the count is 0 and any key is refused.
            if (k.frame >= s.frames)
                return error = "key of " + bone + " at frame " + std::to_string(k.frame) + " past the frame count",
                       false;
        }
    }
    w.Tag("CorvaneAnimData");
    w.Tag("Version");
    w.F(s.hasVersion ? s.version : 1.0f);
    w.Tag("Compressed");
    w.F(1.0f);
    w.Tag("Bones");
    w.U32(static_cast<uint32_t>(s.bones.size()));
    w.U32(0);
    for (const Bone& b : s.bones)
    {
        w.Str(b.name);
        w.Str(b.parent);
    }
    if (s.hasFrames)
    {
        w.Tag("FrameCount");
        w.U32(s.frames);
        // An empty list for bones without keys, so that Sample falls back to the rest values and
        // such bones still fill their place in the frame.
        static const std::vector<Key> c_none;
        // Samples go out frame by frame, and inside a frame in the order of the "Bones" list. No
        // frame or bone number is stored, so each bone must write its ten floats every time.
        for (uint32_t f = 0; f < s.frames; ++f)
        {
            for (const Bone& b : s.bones)
            {
                const auto found = s.keys.find(b.name);
                const std::vector<Key>& keys = found == s.keys.end() ? c_none : found->second;
                // The rest pose: no rotation as a quaternion with w last, unit scale and no
                // offset.
                static const float c_rot[4] = {0, 0, 0, 1}, c_scale[3] = {1, 1, 1}, c_trans[3] = {0, 0, 0};
                float rot[4], scale[3], trans[3];
                Sample<4>(keys, f, &Key::hasRot, &Key::rot, c_rot, rot);
                Sample<3>(keys, f, &Key::hasScale, &Key::scale, c_scale, scale);
                Sample<3>(keys, f, &Key::hasTrans, &Key::trans, c_trans, trans);
                // Linear blending shortens a quaternion: halfway from (0,0,0,1) to (0,0,1,0) lies
                // (0,0,0.5,0.5), with length about 0.707. Dividing by the length makes it a
                // rotation again; a zero one is left as it is to avoid dividing by zero.
                const float length = std::sqrt(rot[0] * rot[0] + rot[1] * rot[1] + rot[2] * rot[2] + rot[3] * rot[3]);
                for (float& r : rot)
                    r = length > 0 ? r / length : r;
                for (float r : rot)
                    w.F(r);
                for (float v : scale)
                    w.F(v);
                for (float v : trans)
                    w.F(v);
            }
        }
    }
    if (!s.materialAnims.empty())
    {
        // The chunk stores one frame count for the whole set, so the animations have to agree on
        // it. The first serves as the measure.
        uint32_t frames = s.materialAnims[0].frames;
        for (const MaterialAnim& a : s.materialAnims)
        {
            if (a.frames != frames)
                return error = "every materialanim needs the same frame count", false;
        }
        w.Tag("MaterialAnim");
        w.U32(static_cast<uint32_t>(s.materialAnims.size()));
        w.U32(frames);
        for (const MaterialAnim& a : s.materialAnims)
        {
            // A block is written for each frame, even one without keys, since blocks carry no
            // frame number and their position has to tell it.
            for (uint32_t k = 0; k < frames; ++k)
            {
                w.Str(a.name);
                w.F(1.0f);
                // Frame 0 names the material ahead of its own keys, so an "s_Matname" key set for
                // that frame comes later in the block.
                if (k == 0)
                {
                    w.Str("s_Matname");
                    w.Str(a.name);
                }
                const auto found = a.keys.find(k);
                if (found != a.keys.end())
                {
                    for (const MatKey& key : found->second)
                    {
                        if (!WriteMatKey(w, key, error))
                            return error = "materialanim " + a.name + ": " + error, false;
                    }
                }
                w.Str("MatEnd");
            }
        }
    }
    return true;
}
} // namespace

// Parses the whole text before clearing the output, so a syntax error leaves the caller's bytes
// alone. A failure while writing can leave a partial result, so the bytes count only when this
// returns true.
bool Compile(const std::string& text, std::vector<uint8_t>& out, std::string& error)
{
    Source s;
    if (!Parse(text, s, error))
        return false;
    out.clear();
    Writer w{out};
    const bool ok = s.format == "animation" ? WriteAnimation(s, w, error) : WriteModel(s, w, error);
    if (!ok)
        return false;
    w.U32(0);
    return true;
}

// Compiles in memory first and touches the disk only on success. A failed compile therefore leaves
// an existing output file as it was.
bool CompileFile(const std::string& sourcePath, const std::string& outputPath, std::string& error)
{
    std::ifstream input(sourcePath, std::ios::binary);
    if (!input)
    {
        error = sourcePath + ": cannot read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    if (!Compile(text, bytes, error))
    {
        error = sourcePath + ": " + error;
        return false;
    }
    const std::filesystem::path target(outputPath);
    std::error_code failure;
    // The error code is not looked at here: if the folder is still missing, opening the temporary
    // file fails and the write check below reports it.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), failure);
    // Placed beside the target so that the rename stays inside one folder and does not have to
    // move data between volumes.
    const std::string temporary = outputPath + "tmp";
    {
        // The stream lives in its own block so that the file is closed before the rename, which
        // Windows can refuse for an open file.
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing pushes buffered bytes out now and also reports an earlier failure to open or
        // write, since the stream keeps its error state.
        if (!output.flush())
        {
            error = temporary + ": cannot write";
            return false;
        }
    }
    std::filesystem::rename(temporary, target, failure);
    if (failure)
    {
        error = outputPath + ": " + failure.message();
        // The message has been built already, so the error code can be used again for the
        // clean-up, whose own result does not matter.
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}
namespace
{
std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// The quotes are always added, so names with blanks, a leading '#' or no characters come back from
// Words as one word.
std::string Word(const Plinth::AsciiString& s)
{
    return std::string("\"") + s._GetPtr() + "\"";
}

// Compares exactly, without a tolerance: the question is whether a value was changed at all, not
// whether it is close.
bool Same(const _Vector3<float>& a, const _Vector3<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The engine's colours run from 0 to 1 and the source's from 0 to 255, so 0.5 prints as 127.5.
// Fractions are kept.
std::string Rgb(const _Vector3<float>& c)
{
    return Num(c.x * 255.0f) + " " + Num(c.y * 255.0f) + " " + Num(c.z * 255.0f);
}

bool Differs(const Plinth::AsciiString& a, const Plinth::AsciiString& b)
{
    return std::strcmp(a._GetPtr(), b._GetPtr()) != 0;
}

// The material block keys that turn `base` into `m`, one "<prefix><key> <values>" line each.
void MaterialKeys(const Plinth::RendererMaterial& m, const Plinth::RendererMaterial& base, const std::string& prefix,
                  std::string& out)
{
    // The prefix carries the statement and, for animations, the frame, so the same comparisons
    // serve "mat" lines and "mkey" lines.
    auto line = [&](const std::string& key, const std::string& values) { out += prefix + key + " " + values + "\n"; };
    if (Differs(m.m_name, base.m_name))
        line("s_Matname", Word(m.m_name));
    if (!Same(m.m_diffuseColour, base.m_diffuseColour))
        line("rgb_diffuseColourMod", Rgb(m.m_diffuseColour));
    if (!Same(m.m_specularColour, base.m_specularColour))
        line("rgb_specularColourMod", Rgb(m.m_specularColour));
    if (!Same(m.m_rimColour, base.m_rimColour))
        line("rgb_rimColourMod", Rgb(m.m_rimColour));
    if (m.m_specularScale != base.m_specularScale)
        line("f_specularLevelMod", Num(m.m_specularScale));
    if (m.m_specularPower != base.m_specularPower)
        line("f_specularPowMod", Num(m.m_specularPower));
    // The blend flag has no line of its own here, so a change in it alone also prints the alpha
    // value.
    if (m.m_alpha != base.m_alpha || m.m_alphaBlend != base.m_alphaBlend)
        line("f_alphaLevelMod", Num(m.m_alpha));
    if (m.m_textureOffsetU != base.m_textureOffsetU)
        line("f_U_uvScrollMod", Num(-m.m_textureOffsetU));
    if (m.m_textureOffsetV != base.m_textureOffsetV)
        line("f_V_uvScrollMod", Num(m.m_textureOffsetV));
    if (m.m_rimPower != base.m_rimPower)
        line("f_rimPowerMod", Num(m.m_rimPower));
    if (m.m_rimScale != base.m_rimScale)
        line("f_rimScaleMod", Num(m.m_rimScale));
    if (m.m_twoSided != base.m_twoSided)
        line("b_twoSidedMod", m.m_twoSided ? "1" : "0");
    if (m.m_useTextureAlpha != base.m_useTextureAlpha)
        line("b_textureAlphaMod", m.m_useTextureAlpha ? "1" : "0");
    if (m.m_alphaTest != base.m_alphaTest)
        line("b_alphaTestMod", m.m_alphaTest ? "1" : "0");
    if (Differs(m.m_diffuseTextureName, base.m_diffuseTextureName))
        line("s_DiffuseTex", m.m_diffuseTextureName.IsEmpty() ? "none" : Word(m.m_diffuseTextureName));
    if (Differs(m.m_toonTextureName, base.m_toonTextureName))
        line("s_ToonTex", Word(m.m_toonTextureName));
    if (Differs(m.m_secondDiffuseTextureName, base.m_secondDiffuseTextureName))
        line("s_SecondDiffuseTex", Word(m.m_secondDiffuseTextureName));
    if (Differs(m.m_glossMapTextureName, base.m_glossMapTextureName))
        line("s_GlossMapTex", Word(m.m_glossMapTextureName));
    if (Differs(m.m_normalMapTextureName, base.m_normalMapTextureName))
        line("s_NormalMapTex", Word(m.m_normalMapTextureName));
    if (Differs(m.m_diffuseMethodName, base.m_diffuseMethodName))
        line("s_diffuseMethodMod", Word(m.m_diffuseMethodName));
    // Only a value of exactly 1 has a word to print. The line uses the same key as the method name
    // above and comes after it, so it is the later of the two when both are printed.
    if (m.m_selfIllumination != base.m_selfIllumination && m.m_selfIllumination == 1.0f)
        line("s_diffuseMethodMod", "fullbright");
    if (Differs(m.m_specularMethodName, base.m_specularMethodName))
        line("s_specularMethodMod", Word(m.m_specularMethodName));
}
} // namespace

// The material statements of one mesh; skinned files keep self-illumination undivided.
static void DumpMaterial(const Plinth::RendererMaterial& m, bool skinned, std::string& out)
{
    // The fixed chunks carry the fields the block cannot; the second diffuse texture goes
    // first, since the vertex alpha rule reads it while the vertices are read.
    if (!m.m_secondDiffuseTextureName.IsEmpty())
        out += "mat s_SecondDiffuseTex " + Word(m.m_secondDiffuseTextureName) + "\n";
    out += "diffusetex " + (m.m_diffuseTextureName.IsEmpty() ? std::string("none") : Word(m.m_diffuseTextureName)) + "\n";
    // The levels are held as fractions and the source states percent, so 0.35 prints as 35.
    out += "reflectlevel " + Num(m.m_reflectLevel * 100.0f) + "\n";
    out += "ambientlevel " + Num(m.m_ambientScale * 100.0f) + "\n";
    out += "speclevel " + Num(m.m_specularScale * 100.0f) + "\n";
    out += "glosslevel " + Num(m.m_specularPower * 100.0f) + "\n";
    out += "opacitylevel " + Num(m.m_alpha * 100.0f) + "\n";
    out += "selfilluminationlevel " + Num(skinned ? m.m_selfIllumination : m.m_selfIllumination * 100.0f) + "\n";
    out += std::string("alpha ") + (m.m_useTextureAlpha ? "1" : "0") + "\n";
    out += std::string("twosided ") + (m.m_twoSided ? "1" : "0") + "\n";
    out += "specular " + Rgb(m.m_specularColour) + "\n";
    out += "diffuse " + Rgb(m.m_diffuseColour) + "\n";
    out += "ambient " + Rgb(m.m_ambientColour) + "\n";
    // Stands for what the lines above have already said: a default material with the printed
    // fields copied in. MaterialKeys then prints just the remaining differences. A field left out
    // of this copy would appear twice, once as a statement and once as a "mat" key.
    Plinth::RendererMaterial fixed;
    fixed.m_diffuseTextureName = m.m_diffuseTextureName;
    fixed.m_secondDiffuseTextureName = m.m_secondDiffuseTextureName;
    fixed.m_specularScale = m.m_specularScale;
    fixed.m_specularPower = m.m_specularPower;
    fixed.m_alpha = m.m_alpha;
    fixed.m_selfIllumination = m.m_selfIllumination;
    fixed.m_useTextureAlpha = m.m_useTextureAlpha;
    fixed.m_twoSided = m.m_twoSided;
    fixed.m_specularColour = m.m_specularColour;
    fixed.m_diffuseColour = m.m_diffuseColour;
    MaterialKeys(m, fixed, "mat ", out);
}

// Prints the first three numbers of each row and skips the fourth, so the last row reads m[12] to
// m[14]. It adds no line end, which lets a bone put its bind and skin matrices on one line.
static void DumpMatrix(const char* statement, const _Matrix44<float>& matrix, std::string& out)
{
    out += statement;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
            out += " " + Num(matrix.m[row * 4 + column]);
    }
}

// Turns a loaded model back into source text. Faces need no statement, because compiling derives
// the indices from the vertex order again.
std::string DumpStatic(const Plinth::BinModelFile& model)
{
    std::string out = "format static\n";
    for (const Plinth::BinModelFile::BinModelFileMesh* mesh : model.m_meshes)
    {
        out += "mesh " + Word(mesh->m_name) + "\n";
        DumpMaterial(mesh->m_material, false, out);
        out += "matrix";
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 3; ++column)
                out += " " + Num(mesh->m_matrix.m[row * 4 + column]);
        }
        out += "\n";
        for (const auto& v : mesh->m_vertices)
        {
            // The texture v is printed as 1 minus the loaded value, while u is printed unchanged.
            out += "vertex " + Num(v.position.x) + " " + Num(v.position.y) + " " + Num(v.position.z) + "  " +
                   Num(v.normal.x) + " " + Num(v.normal.y) + " " + Num(v.normal.z) + "  " + Num(v.u) + " " +
                   Num(1.0f - v.v) + "  " + Num(v.r) + " " + Num(v.g) + " " + Num(v.b) + " " + Num(v.a) + "\n";
        }
    }
    return out;
}

// Bones are printed before the meshes because Parse resolves the names in "weight" lines at once
// and refuses a bone that has not been declared yet.
std::string DumpSkinned(const Plinth::SkinModelFile& model)
{
    std::string out = "format skinned\n";
    // Bone 0 is the scene root the reader puts first; the others in file order, so the numbers the
    // file stores come out the same.
    for (size_t b = 1; b < model.m_bones.size(); ++b)
    {
        const Plinth::SkinModelFile::SkinModelBone& bone = model.m_bones[b];
        out += "bone " + Word(bone.m_name) + " " + Word(bone.m_parentName);
        DumpMatrix(" bind", bone.m_firstMatrix, out);
        DumpMatrix(" skin", bone.m_skinningMatrix, out);
        out += "\n";
    }
    for (const Plinth::SkinModelFile::SkinModelFileMesh* mesh : model.m_meshes)
    {
        out += "mesh " + Word(mesh->m_name) + "\n";
        DumpMaterial(mesh->m_material, true, out);
        DumpMatrix("matrix", mesh->m_matrix, out);
        out += "\n";
        // The prepared mesh is indexed batch by batch, each batch numbering its bones in its own
        // palette: the triangle list is written out again with the file's bone names.
        uint32_t written = 0;
        // Collected apart from the vertices and added after them, so the triangle list stays in
        // one piece. The weight lines refer to vertices by number, so they do not have to stand
        // beside them.
        std::string weights;
        for (const auto* batch : mesh->m_batches)
        {
            for (uint32_t i = 0; i < batch->m_count; ++i)
            {
                // An entry outside the index or vertex list is skipped without being counted, so
                // the numbers in the weight lines still match the vertices really printed.
                const uint32_t at = batch->m_first + i;
                if (at >= mesh->m_indices.size() || mesh->m_indices[at] >= mesh->m_vertices.size())
                    continue;
                const auto& v = mesh->m_vertices[mesh->m_indices[at]];
                out += "vertex " + Num(v.m_position.x) + " " + Num(v.m_position.y) + " " + Num(v.m_position.z) + "  " +
                       Num(v.m_normal.x) + " " + Num(v.m_normal.y) + " " + Num(v.m_normal.z) + "  " + Num(v.m_u) +
                       " " + Num(1.0f - v.m_v) + "  " + Num(v.m_r) + " " + Num(v.m_g) + " " + Num(v.m_b) + " " +
                       Num(v.m_a) + "\n";
                std::string pairs;
                for (const auto& influence : v.m_influences)
                {
                    // A vertex's bone number is a place in its batch's palette: with palette {4,
                    // 7}, number 1 means bone 7 of the model. A number past the palette is treated
                    // as the scene root.
                    const uint32_t bone =
                        influence.m_bone < batch->m_palette.size() ? batch->m_palette[influence.m_bone] : 0;
                    // The scene root has no statement; a vertex left without influences is given
                    // to it again by the reader.
                    if (bone == 0 || bone >= model.m_bones.size())
                        continue;
                    pairs += " " + Word(model.m_bones[bone].m_name) + " " + Num(influence.m_weight);
                }
                if (!pairs.empty())
                    weights += "weight " + std::to_string(written) + pairs + "\n";
                // Counts across the batches of the mesh and starts again with the next mesh, as
                // "weight" numbers do in the source.
                ++written;
            }
        }
        out += weights;
    }
    return out;
}

// Writes one full key for each bone and frame instead of searching for the original keys.
// Compiling the dump then hits a key at each frame and has nothing to interpolate. Bone 0 is left
// out of the loops, as in the skinned dump.
std::string DumpAnimation(const Plinth::AnimDataFile& animation)
{
    std::string out = "format animation\n";
    for (size_t b = 1; b < animation.m_bones.size(); ++b)
        out += "bone " + Word(animation.m_bones[b].m_name) + " " + Word(animation.m_bones[b].m_parentName) + "\n";
    out += "frames " + std::to_string(animation.GetNumFrames()) + "\n";
    for (uint32_t f = 0; f < animation.GetNumFrames(); ++f)
    {
        for (size_t b = 1; b < animation.m_bones.size(); ++b)
        {
            Plinth::AnimDataBone bone;
            animation.m_bones[b].m_track.GetBoneAtFrame(f, bone);
            const auto& q = bone.m_rotation;
            out += "key " + std::to_string(f) + " " + Word(animation.m_bones[b].m_name) + " rot " + Num(q.x) + " " +
                   Num(q.y) + " " + Num(q.z) + " " + Num(q.w) + " scale " + Num(bone.m_scale.x) + " " +
                   Num(bone.m_scale.y) + " " + Num(bone.m_scale.z) + " trans " + Num(bone.m_translation.x) + " " +
                   Num(bone.m_translation.y) + " " + Num(bone.m_translation.z) + "\n";
        }
    }
    for (const Plinth::AnimatedRendererMaterial& material : animation.m_materialAnimations)
    {
        out += "materialanim " + Word(material.m_name) + " " + std::to_string(material.m_frames.size()) + "\n";
        // Each frame is compared with the one before it and the first with a default material, so
        // a key appears only at the frame where its value changes.
        Plinth::RendererMaterial previous;
        previous.m_name = material.m_name; // frame 0 names the animation itself
        for (size_t k = 0; k < material.m_frames.size(); ++k)
        {
            MaterialKeys(material.m_frames[k], previous, "mkey " + std::to_string(k) + " ", out);
            previous = material.m_frames[k];
        }
    }
    return out;
}

// Finds the kind of file by offering the same bytes to each loader in turn; the name's ending
// plays no part. The output is set only after a loader has accepted the bytes, so a failure leaves
// it unchanged.
bool DumpFile(const std::string& path, std::string& out, std::string& error)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
    {
        error = path + ": cannot read";
        return false;
    }
    // Held until the function returns, because the loaders are given a pointer into this string
    // and not a copy.
    const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (auto model = Plinth::BinModelFile::LoadBinModelFileFromMemory(path.c_str(), data, size))
    {
        out = DumpStatic(*model);
        return true;
    }
    if (auto animation = Plinth::AnimDataFile::LoadAnimDataFileFromMemory(path.c_str(), data, size))
    {
        out = DumpAnimation(*animation);
        return true;
    }
    if (auto skinned = Plinth::SkinModelFile::LoadSkinModelFileFromMemory(path.c_str(), data, size, true,
                                                                          Plinth::SkinModelFile::GetMaximumBoneCount()))
    {
        out = DumpSkinned(*skinned);
        return true;
    }
    error = path + ": neither a model nor an animation the engine reads";
    return false;
}
} // namespace ModelCompiler
