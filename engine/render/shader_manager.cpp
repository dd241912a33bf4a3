/*
 * Finds, compiles, links and binds the GLES2 shader programs, and feeds them the matrices, draw
 * colour and alpha-test state they declare. The manager is a singleton that owns the programs by
 * index, while a program owns its GL ids, its defines and the locations found after linking. The
 * matrix stacks push matrices into the manager through hooks; these are only stored, and
 * BindProgram then has the chosen program send them by RefreshConstants. The matrix caches at file
 * scope are shared by all programs, so a program switch has to force a full upload. Everything
 * here calls GL or feeds such calls, so a current context must exist before GetInstance is first
 * called.
 */
#include "engine/render/shader_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/skin_model_file.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>

namespace Plinth
{
// The matrices last sent to GL, whichever program received them. They describe the bound program
// only because BindProgram refreshes with force after a switch; without that, a new program could
// keep an old matrix that happens to equal the cache.
_Matrix44<float> s_cachedWorldMatrix = _Matrix44<float>::Identity;
_Matrix44<float> s_cachedViewMatrix = _Matrix44<float>::Identity;
_Matrix44<float> s_cachedProjectionMatrix = _Matrix44<float>::Identity;
_Matrix44<float> s_cachedTextureMatrix = _Matrix44<float>::Identity;
Colour s_cachedDrawColor;
const char* const s_mediump = "mediump";
const char* const s_highp = "highp";

namespace
{
// Indexed by StandardInput, so the order must follow that enum. The names are the exact
// identifiers looked up in the linked shaders, so a changed spelling here makes the lookup yield
// -1 and the input is silently skipped.
const char* const c_standardInputNames[GLES2Program::STANDARD_INPUT_COUNT] = {
    "IN_position", "IN_normal",        "IN_tangent",    "IN_bitangent",  "IN_vertexcolour",
    "IN_uv",       "IN_boneWeights",   "IN_boneIndexs", "worldmatrix",   "worldmatrixrot",
    "viewmatrix",  "projectionmatrix", "texturematrix", "displaycolour", "znear",
    "zfar",        "diffusetexture",   "alphatestfunc", "alphatestref"};

// Bind enables the attribute arrays in this order.
const GLES2Program::StandardInput c_attributeOrder[] = {
    GLES2Program::IN_POSITION,   GLES2Program::IN_NORMAL,       GLES2Program::IN_TANGENT,
    GLES2Program::IN_BITANGENT,  GLES2Program::IN_VERTEXCOLOUR, GLES2Program::IN_UV,
    GLES2Program::IN_BONEINDEXS, GLES2Program::IN_BONEWEIGHTS};

// A reported log length of 1 to 3 is not believed: some drivers report a length without the text.
GLint _BelievableLogLength(GLint length)
{
    // The substitute is only a buffer size: a reported 2 becomes 65536, while a reported 120 stays
    // 120. Callers allocate one char more for the terminator.
    return length <= 3 ? 65536 : length;
}

// The first line of a driver's log, which names the first error; the rest repeats or follows
// from it.
std::string _FirstLine(const char* log)
{
    std::string line;
    // Stops at 200 characters so that a driver log without line breaks stays a short message.
    for (const char* c = log; *c != 0 && *c != '\n' && line.size() < 200; ++c)
        line.push_back(*c == '\r' || *c == '\t' ? ' ' : *c);
    return line;
}

// Fetching the log also clears the driver's copy.
std::string _TakeShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    length = _BelievableLogLength(length);
    // The vector starts zeroed, so a driver that writes nothing yields an empty string, which
    // CompileShader words as "no reason given".
    std::vector<char> log(static_cast<size_t>(length) + 1u);
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log[static_cast<size_t>(length)] = 0;
    return _FirstLine(log.data());
}

// Collapses runs of slashes, so "a//b" and "a/b" compare equal in LoadProgram and read the same in
// messages.
std::string _WithoutDoubleSlashes(const std::string& path)
{
    std::string tidy;
    for (char c : path)
    {
        if (c != '/' || tidy.empty() || tidy.back() != '/')
            tidy.push_back(c);
    }
    return tidy;
}

// Each distinct failure once: an effect asked for on every screen would repeat it otherwise.
// Render thread only, like everything here.
void _ReportFailure(const std::string& failure, std::string* out)
{
    static std::set<std::string> s_reported;
    // insert reports whether the text is new, so only its first occurrence reaches the log. The
    // caller's string is filled on repeats too, since it feeds GetFailure and the manager's first
    // failure.
    if (s_reported.insert(failure).second)
        PlatformLog(("Shader " + failure).c_str());
    if (out != nullptr)
        *out = failure;
}

// The four hooks are plain functions because their addresses go into MatrixManager::UploadHooks;
// each forwards to the singleton.
void _SetWorldHook(const _Matrix44<float>* m)
{
    GLES2ShaderManager::GetInstance()->SetWorldMatrix(m);
}
void _SetViewHook(const _Matrix44<float>* m)
{
    GLES2ShaderManager::GetInstance()->SetViewMatrix(m);
}
void _SetTextureHook(const _Matrix44<float>* m)
{
    GLES2ShaderManager::GetInstance()->SetTextureMatrix(m);
}
void _SetProjectionHook(const _Matrix44<float>* m)
{
    GLES2ShaderManager::GetInstance()->SetProjectionMatrix(m);
}

bool _ContainsText(const char* text, const char* part)
{
    return text && std::strstr(text, part) != nullptr;
}

// Whether a shader file's text holds the name; an unreadable file holds nothing.
bool _SourceMentions(const std::string& path, const char* name)
{
    if (path.empty())
        return false;
    File file(path.c_str(), FileOpenMode::Read, 0);
    if (!file.Load())
        return false;
    // A plain text search: the name counts wherever it stands, in a comment or an inactive branch
    // as well. A false hit costs only a second build of the program.
    return std::string_view(static_cast<const char*>(file.Data()), file.Size()).find(name) !=
           std::string_view::npos;
}

bool _DisplayAlphaTestOn()
{
    const DisplayManager* display = DisplayManager::GetInstance();
    return display != nullptr && display->GetAlphaTest();
}

// Sends one matrix uniform unless the last value sent (by any program) is the same and nothing forces
// it: on a program switch the new program's uniforms hold whatever it was last given.
bool _UploadMatrix(int32_t location, const _Matrix44<float>& matrix, _Matrix44<float>& cache, bool force)
{
    // A location of -1 means the program lacks the uniform. The cache stays untouched then, since
    // nothing was sent. The result tells the caller whether to send the uniforms derived from this
    // matrix as well.
    if (location < 0)
        return false;
    if (!force && matrix.Equals(cache))
        return false;
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m);
    cache = matrix;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Uniform setters

void GLES2Uniform::SetGLUniformChecked1f(GLES2Uniform* uniform, float value)
{
    if (uniform && uniform->m_location >= 0)
        glUniform1f(uniform->m_location, value);
}

void GLES2Uniform::SetGLUniformChecked1fv(GLES2Uniform* uniform, int count, const float* values)
{
    if (uniform && uniform->m_location >= 0)
        glUniform1fv(uniform->m_location, count, values);
}

void GLES2Uniform::SetGLUniformChecked2fv(GLES2Uniform* uniform, int count, const float* values)
{
    if (uniform && uniform->m_location >= 0)
        glUniform2fv(uniform->m_location, count, values);
}

void GLES2Uniform::SetGLUniformChecked3fv(GLES2Uniform* uniform, int count, const float* values)
{
    if (uniform && uniform->m_location >= 0)
        glUniform3fv(uniform->m_location, count, values);
}

// count is in vectors, not floats: a count of 2 reads 8 floats from values.
void GLES2Uniform::SetGLUniformChecked4fv(GLES2Uniform* uniform, int count, const float* values)
{
    if (uniform && uniform->m_location >= 0)
        glUniform4fv(uniform->m_location, count, values);
}

// count is in matrices of 16 floats each. OpenGL ES 2.0 accepts only GL_FALSE for transpose, so
// the data has to arrive column by column already.
void GLES2Uniform::SetGLUniformCheckedMatrix4fv(GLES2Uniform* uniform, int count, bool transpose,
                                                const float* values)
{
    if (uniform && uniform->m_location >= 0)
        glUniformMatrix4fv(uniform->m_location, count, transpose ? GL_TRUE : GL_FALSE, values);
}

// ---------------------------------------------------------------------------------------------------
// Defines and text helpers

void DefineList::AddDefine(const AsciiString& text)
{
    for (const AsciiString& existing : m_defines)
    {
        if (existing.Compare(text) == 0)
            return;
    }
    m_defines.push_back(text);
    std::sort(m_defines.begin(), m_defines.end());
}

// Compares hashes first because that is cheaper than comparing text; the resulting order is not
// alphabetical. The text decides between equal hashes, otherwise two names that collide would
// count as one key.
bool GLES2UniformNameOrder::operator()(const AsciiString& a, const AsciiString& b) const
{
    const unsigned ha = a.Hash();
    const unsigned hb = b.Hash();
    if (ha != hb)
        return ha < hb;
    return std::strcmp(a._GetPtr(), b._GetPtr()) < 0;
}

// Returns false on the last piece, yet line is filled then too, so a loop must handle the line
// before it tests the result. "a\nb" gives "a" with true, then "b" with false; text ending in a
// newline gives an empty last line.
bool GetNextLine(const char*& cursor, std::string& line)
{
    const char* end = std::strchr(cursor, '\n');
    if (!end)
    {
        line.assign(cursor);
        cursor += line.size();
        return false;
    }
    line.assign(cursor, static_cast<size_t>(end - cursor));
    cursor = end + 1;
    return true;
}

// Splits at spaces and tabs; runs of them yield no empty tokens. With keepBrackets false a '['
// also splits, so "bones[32]" becomes "bones" and "32]" and the bare array name can be looked up.
std::vector<std::string> Tokenize(const std::string& line, bool keepBrackets)
{
    std::vector<std::string> tokens;
    std::string current;
    for (char c : line)
    {
        const bool separator = c == ' ' || c == '\t' || (!keepBrackets && c == '[');
        if (separator)
        {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(c);
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// Cuts at the first bracket, "bones[32]" to "bones"; text without one is unchanged.
void TrimOffArray(std::string& text)
{
    const size_t bracket = text.find('[');
    if (bracket != std::string::npos)
        text.resize(bracket);
}

// ---------------------------------------------------------------------------------------------------
// GLES2Program

const char* GLES2Program::GetStandardInputName(StandardInput input)
{
    return input < STANDARD_INPUT_COUNT ? c_standardInputNames[input] : "";
}

// Only records what to build; no GL call is made until LoadProgram. Locations start at -1, the
// value GL gives for an input that does not exist, so an unloaded program has none to set.
GLES2Program::GLES2Program(const AsciiString& name, PROGRAM_INDEX index, const DefineList* defines)
    : m_index(index), m_name(name)
{
    for (int32_t& location : m_locations)
        location = -1;
    if (defines)
        m_defines = defines->GetDefines();
}

GLES2Program::~GLES2Program()
{
    UnloadProgram();
}

// Lists base paths from the most specific to the least, without extension. LoadProgram takes the
// first that builds, so a device subfolder can override a shared shader by holding a pair of the
// same name.
void GLES2Program::GenerateFileNames(std::vector<std::string>& out, const char* name)
{
    out.push_back("shaders/gles2/" + GLES2ShaderManager::GetInstance()->GetShaderSubfolder() + "/" + name);
    out.push_back(std::string("shaders/gles2/") + name);
    out.push_back(std::string("shaders/gles2/common/") + name);
    out.push_back(name);
}

// Tries the candidates in order and keeps the first pair that compiles. A missing pair or a
// compile error moves on to the next candidate, but a link error ends the search with false. On
// success the failure text of earlier candidates is dropped.
bool GLES2Program::LoadProgram()
{
    std::vector<std::string> candidates;
    GenerateFileNames(candidates, m_name._GetPtr());
    m_failure.clear();
    // Without a device subfolder the first candidate may name the second's files again; they are
    // compiled (and reported) once.
    std::vector<std::string> compiled;
    for (const std::string& base : candidates)
    {
        const std::string vertexPath = base + ".vs";
        const std::string fragmentPath = base + ".fs";
        FileManager* files = FileManager::GetInstance();
        // Both files must exist in the same folder; a lone .vs is never combined with a .fs from
        // another candidate.
        if (!files->FileExists(vertexPath.c_str(), 0) || !files->FileExists(fragmentPath.c_str(), 0))
            continue;
        const std::string same = _WithoutDoubleSlashes(base);
        if (std::find(compiled.begin(), compiled.end(), same) != compiled.end())
            continue;
        compiled.push_back(same);

        GLES2DeclaredVariables table;
        unsigned vertexShader = c_noName;
        unsigned fragmentShader = c_noName;
        std::string vertexFailure;
        std::string fragmentFailure;
        // Both shaders compile even if the first fails, so one run reports the errors of both.
        // They share one table, which therefore ends up holding the declarations of the whole
        // program.
        const bool vertexOk = CompileShader(vertexShader, vertexPath.c_str(), GL_VERTEX_SHADER, table,
                                            m_defines, &vertexFailure);
        const bool fragmentOk = CompileShader(fragmentShader, fragmentPath.c_str(), GL_FRAGMENT_SHADER, table,
                                              m_defines, &fragmentFailure);
        // Only the first failure is kept, the one from the most specific candidate. When both
        // compiled, fragmentFailure is empty and this changes nothing.
        if (m_failure.empty())
            m_failure = !vertexOk ? vertexFailure : fragmentFailure;
        if (!vertexOk || !fragmentOk)
        {
            // CompileShader has already deleted a shader that failed, so only one that succeeded
            // is released here.
            if (vertexOk)
                glDeleteShader(vertexShader);
            if (fragmentOk)
                glDeleteShader(fragmentShader);
            continue;
        }

        // The manager later reads the fragment path to see whether the source knows the display's
        // alpha test.
        m_vertexPath = vertexPath;
        m_fragmentPath = fragmentPath;
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        GLint logLength = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
        std::string linkLog;
        if (logLength > 0)
        {
            logLength = _BelievableLogLength(logLength);
            std::vector<char> log(static_cast<size_t>(logLength) + 1u);
            glGetProgramInfoLog(program, logLength, nullptr, log.data());
            log[static_cast<size_t>(logLength)] = 0;
            linkLog = _FirstLine(log.data());
        }
        // The status decides, whatever the log says: a driver may fail a link without a word.
        if (linked != GL_TRUE)
        {
            _ReportFailure("program " + std::string(m_name._GetPtr()) + " (" +
                               _WithoutDoubleSlashes(vertexPath) + ", " +
                               _WithoutDoubleSlashes(fragmentPath) +
                               ") does not link: " + (linkLog.empty() ? "no reason given" : linkLog),
                           &m_failure);
            glDeleteProgram(program);
            glDeleteShader(vertexShader);
            glDeleteShader(fragmentShader);
            return false;
        }

        m_vertexShader = vertexShader;
        m_fragmentShader = fragmentShader;
        m_program = program;
        // Replaces the whole table, so a pointer obtained from FindDeclared before a reload must
        // not be used after it.
        m_declared = std::move(table);
        m_bound = false;
        // Values that RefreshConstants never produces: the function it sends is -1 or a
        // comparison, and the reference lies between 0 and 1. -1 would not do for the function,
        // because it already means no test. The first refresh thus sends both.
        m_sentAlphaFunc = -2.0f;
        m_sentAlphaRef = -1.0f;
        FindAttribs();
        m_failure.clear();
        return true;
    }
    if (m_failure.empty())
        _ReportFailure("program " + std::string(m_name._GetPtr()) +
                           " has no .vs and .fs pair under shaders/gles2",
                       &m_failure);
    return false;
}

// Leaves the object empty and can be called again, since ids equal to c_noName are skipped. The
// defines are dropped as well, so loading this same object afterwards would build it without them.
void GLES2Program::UnloadProgram()
{
    if (m_program != c_noName)
        glDeleteProgram(m_program);
    if (m_vertexShader != c_noName)
        glDeleteShader(m_vertexShader);
    if (m_fragmentShader != c_noName)
        glDeleteShader(m_fragmentShader);
    m_program = c_noName;
    m_vertexShader = c_noName;
    m_fragmentShader = c_noName;
    m_declared.clear();
    m_defines.clear();
    m_bound = false;
    for (int32_t& location : m_locations)
        location = -1;
}

// Builds one shader from the define lines followed by the file, then adds its uniforms and
// attributes to table. On success the caller owns the shader id; on failure the id is already
// deleted and shader is c_noName. The table is filled only after a successful compile.
bool GLES2Program::CompileShader(unsigned& shader, const char* path, unsigned type,
                                 GLES2DeclaredVariables& table, const std::vector<AsciiString>& defines,
                                 std::string* failure)
{
    shader = glCreateShader(type);

    File file(path, FileOpenMode::Read, 0);
    if (!file.Open())
    {
        _ReportFailure(_WithoutDoubleSlashes(path) + " cannot be read", failure);
        glDeleteShader(shader);
        shader = c_noName;
        return false;
    }
    const size_t size = file.Size();
    // The file's bytes, the define lines ahead of them and a terminating zero.
    char* text = new (std::nothrow) char[size + c_defineSpace + 1u];
    if (!text)
    {
        file.Close();
        glDeleteShader(shader);
        shader = c_noName;
        return false;
    }
    size_t used = 0;
    bool ok = true;
    for (const AsciiString& define : defines)
    {
        // room leaves out the terminator, for which the buffer has an extra byte, hence room + 1
        // below. With define "FOO" snprintf writes "#define FOO\n" and returns 12, so used moves
        // from 0 to 12 and the next line overwrites the zero left there.
        const size_t room = c_defineSpace - used;
        const int written = std::snprintf(text + used, room + 1u, "#define %s\n", define._GetPtr());
        // A list too long for the space ahead of the source is refused rather than cut short.
        if (written < 0 || static_cast<size_t>(written) > room)
        {
            ok = false;
            break;
        }
        used += static_cast<size_t>(written);
    }
    // An empty file skips the read and is left for the GL compiler to judge.
    if (ok && size > 0 && !file.Read(text + used, static_cast<unsigned>(size)))
        ok = false;
    file.Close();
    if (!ok)
    {
        _ReportFailure(_WithoutDoubleSlashes(path) + " cannot be read, or its defines do not fit ahead of it",
                       failure);
        delete[] text;
        glDeleteShader(shader);
        shader = c_noName;
        return false;
    }
    // Every byte of the file is kept: the terminator goes after it.
    used += size;
    text[used] = 0;
    // Tokenize does not split at a carriage return, so with Windows line ends one would stick to
    // the last token of a line and spoil the names and precision words matched later.
    for (size_t i = 0; i < used; ++i)
    {
        if (text[i] == '\r')
            text[i] = ' ';
    }

    // Frees the buffer and puts a new one in text, so no pointer into the old text may be held
    // across this call. It must come before glShaderSource for the replaced precision words to be
    // compiled.
    UpdatePrecision(&text);

    const char* source = text;
    // The null length array makes GL read up to the terminating zero, which UpdatePrecision copies
    // along with the text.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        const std::string log = _TakeShaderLog(shader);
        _ReportFailure(_WithoutDoubleSlashes(path) +
                           " does not compile: " + (log.empty() ? "no reason given" : log),
                       failure);
        delete[] text;
        glDeleteShader(shader);
        shader = c_noName;
        return false;
    }

    // Collects declarations by text, one per line, with "uniform" or "attribute" as the first
    // word. A line in an inactive #if branch is collected too; if the linked program has no such
    // variable, its location becomes -1 and the setters skip it.
    const char* cursor = text;
    std::string line;
    bool more = true;
    while (more)
    {
        more = GetNextLine(cursor, line);
        // Turns the semicolon into a separator, so that "tint;" yields the name "tint".
        std::replace(line.begin(), line.end(), ';', ' ');
        const std::vector<std::string> tokens = Tokenize(line, false);
        if (tokens.size() < 3)
            continue;
        const bool isUniform = tokens[0] == "uniform";
        const bool isAttribute = tokens[0] == "attribute";
        if (!isUniform && !isAttribute)
            continue;
        const std::string& second = tokens[1];
        // Steps over a precision word. "uniform mediump vec4 tint;" has four tokens, so skip is 1,
        // the type is "vec4" and the name "tint"; "uniform vec4 tint;" has three, so skip is 0
        // with the same result.
        const size_t skip =
            ((second == "mediump" || second == "lowp" || second == "highp") && tokens.size() > 3) ? 1 : 0;
        GLES2Uniform entry;
        entry.m_type = tokens[1 + skip];
        entry.m_name = tokens[2 + skip];
        entry.m_location = -1;
        entry.m_isAttribute = isAttribute;
        // A uniform declared in both shaders stays one entry: the fragment shader compiles second
        // and overwrites the vertex shader's.
        table[AsciiString(entry.m_name.c_str())] = entry;
    }
    delete[] text;
    return true;
}

// Rebuilds the source token by token with the manager's replacements. Takes ownership of *text and
// hands back a new array that the caller must delete[].
void GLES2Program::UpdatePrecision(char** text)
{
    const GLES2ShaderManager* manager = GLES2ShaderManager::GetInstance();
    std::string output;
    const char* cursor = *text;
    std::string line;
    bool more = true;
    while (more)
    {
        more = GetNextLine(cursor, line);
        // Brackets are kept here, as the result is compiled and array sizes must survive. Only
        // whole tokens are replaced: "precision mediump float;" has "mediump" as its own token,
        // whereas "(mediump" would not match.
        for (const std::string& token : Tokenize(line, true))
        {
            output += manager->ReplaceTokenIfNeeded(token);
            output += ' ';
        }
        // Lines stay separate because preprocessor directives end at the line break.
        output += '\n';
    }
    delete[] * text;
    char* rewritten = new char[output.size() + 1u];
    std::memcpy(rewritten, output.c_str(), output.size() + 1u);
    *text = rewritten;
}

// Must run after each successful link, since linking is what assigns locations. Names the linker
// dropped as unused get -1, like names never declared.
void GLES2Program::FindAttribs()
{
    for (unsigned i = 0; i < STANDARD_INPUT_COUNT; ++i)
    {
        // Relies on the enum listing the vertex attributes first, with IN_BONEINDEXS the last of
        // them; what follows is looked up as a uniform.
        const bool attribute = i <= IN_BONEINDEXS;
        m_locations[i] = attribute ? glGetAttribLocation(m_program, c_standardInputNames[i])
                                   : glGetUniformLocation(m_program, c_standardInputNames[i]);
    }
    for (auto& [name, uniform] : m_declared)
    {
        uniform.m_location = uniform.m_isAttribute ? glGetAttribLocation(m_program, name._GetPtr())
                                                   : glGetUniformLocation(m_program, name._GetPtr());
    }
}

// Asks GL on each call and also finds names the text scan missed. FindDeclared instead returns the
// entry resolved at load time, or null.
int32_t GLES2Program::GetUniform(const char* name) const
{
    return glGetUniformLocation(m_program, name);
}

GLES2Uniform* GLES2Program::FindDeclared(const char* name)
{
    auto found = m_declared.find(AsciiString(name));
    return found == m_declared.end() ? nullptr : &found->second;
}

void GLES2Program::Bind()
{
    m_bound = true;
    glUseProgram(m_program);
    for (StandardInput input : c_attributeOrder)
    {
        if (m_locations[input] >= 0)
            glEnableVertexAttribArray(static_cast<GLuint>(m_locations[input]));
    }
}

// Disables the arrays that Bind enabled. It has to run before another program's Bind: both may use
// the same attribute numbers, and in the reverse order this would switch off arrays the new
// program needs.
void GLES2Program::Unbind()
{
    glUseProgram(0);
    for (StandardInput input : c_attributeOrder)
    {
        if (m_locations[input] >= 0)
            glDisableVertexAttribArray(static_cast<GLuint>(m_locations[input]));
    }
    m_bound = false;
}

// Sends the standard uniforms this program has. It must be in use already, as glUniform calls
// write to the current program. force is for a fresh bind, when what the caches say does not
// describe this program's uniforms.
void GLES2Program::RefreshConstants(bool force)
{
    const GLES2ShaderManager* manager = GLES2ShaderManager::GetInstance();
    DisplayManager* display = DisplayManager::GetInstance();

    // The diffuse sampler reads texture unit 0. GL stores that in the program, so sending it at
    // each bind is enough.
    if (force && m_locations[U_DIFFUSETEXTURE] >= 0)
        glUniform1i(m_locations[U_DIFFUSETEXTURE], 0);

    if (m_locations[U_DISPLAYCOLOUR] >= 0)
    {
        const Colour colour = display->GetDrawColour();
        const uint32_t argb = colour.PlatformColour();
        // The colour is packed as ARGB, while the uniform takes red, green, blue, alpha.
        // 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
        glUniform4f(m_locations[U_DISPLAYCOLOUR], static_cast<float>(((argb >> 16) & 0xFFu) / 255.0),
                    static_cast<float>(((argb >> 8) & 0xFFu) / 255.0),
                    static_cast<float>((argb & 0xFFu) / 255.0),
                    static_cast<float>(((argb >> 24) & 0xFFu) / 255.0));
        s_cachedDrawColor = colour;
    }

    // The rotation derives from the world matrix, so it is sent only when that matrix was. A
    // shader that wants worldmatrixrot therefore needs a live worldmatrix uniform too.
    if (_UploadMatrix(m_locations[U_WORLDMATRIX], manager->GetWorldMatrix(), s_cachedWorldMatrix, force) &&
        m_locations[U_WORLDMATRIXROT] >= 0)
        glUniformMatrix3fv(m_locations[U_WORLDMATRIXROT], 1, GL_FALSE, manager->GetWorldRotation());
    _UploadMatrix(m_locations[U_VIEWMATRIX], manager->GetViewMatrix(), s_cachedViewMatrix, force);
    _UploadMatrix(m_locations[U_TEXTUREMATRIX], manager->GetTextureMatrix(), s_cachedTextureMatrix, force);
    // The near and far distances come from the projection matrix and change only with it, so they
    // travel with its upload.
    if (_UploadMatrix(m_locations[U_PROJECTIONMATRIX], manager->GetProjectionMatrix(),
                      s_cachedProjectionMatrix, force))
    {
        if (m_locations[U_ZNEAR] >= 0)
            glUniform1f(m_locations[U_ZNEAR], manager->GetZNear());
        if (m_locations[U_ZFAR] >= 0)
            glUniform1f(m_locations[U_ZFAR], manager->GetZFar());
    }

    // The display keeps the alpha-test state; programs that declare the two uniforms discard for it.
    // A function of -1 means no test.
    if (m_locations[U_ALPHATESTFUNC] >= 0 || m_locations[U_ALPHATESTREF] >= 0)
    {
        float function = -1.0f;
        if (display->GetAlphaTest())
        {
            const int comparison = static_cast<int>(display->GetAlphaFunc());
            // A comparison outside 0 to 7 falls back to COMPARE_GREATER, so the shader never
            // receives a function number it has no case for.
            function = static_cast<float>(comparison < 0 || comparison > 7 ? DisplayManager::COMPARE_GREATER
                                                                           : comparison);
        }
        const unsigned reference = display->GetAlphaRef();
        // Maps the 0 to 255 reference to 0 to 1: 128 gives about 0.502, and 300 is capped to 255
        // and gives 1.
        const float referenceValue = static_cast<float>(reference < 256 ? reference : 255) / 255.0f;
        // The sent values are kept per program, unlike the matrix caches, so they stay true for
        // this program across switches.
        if (m_locations[U_ALPHATESTFUNC] >= 0 && (force || function != m_sentAlphaFunc))
        {
            glUniform1f(m_locations[U_ALPHATESTFUNC], function);
            m_sentAlphaFunc = function;
        }
        if (m_locations[U_ALPHATESTREF] >= 0 && (force || referenceValue != m_sentAlphaRef))
        {
            glUniform1f(m_locations[U_ALPHATESTREF], referenceValue);
            m_sentAlphaRef = referenceValue;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// GLES2ShaderManager

GLES2ShaderManager* GLES2ShaderManager::GetInstance()
{
    static GLES2ShaderManager s_instance;
    return &s_instance;
}

GLES2ShaderManager::GLES2ShaderManager()
{
    // Starting from 0 means that a query that writes nothing is raised to 128 by the clamp.
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    // 128 is the least GL ES 2.0 guarantees; above 304 nothing in the engine would use the room.
    vectors = std::clamp(vectors, 128, 304);
    // Counted in floats, four to a vector: 256 vectors give 1024. It must be set before
    // GetMaximumBoneCount below, which computes from it.
    m_vertexUniformBudget = 4 * vectors;
    // The skinned-model loaders run on workers, which may not ask GL for the limit themselves.
    SkinModelFile::SetMaximumBoneCount(GetMaximumBoneCount());

    DeviceProperties* properties = DeviceProperties::m_instance;
    if (properties && properties->HasProperty(DeviceProperties::DEVICE_MANUFACTURER) &&
        properties->HasProperty(DeviceProperties::DEVICE_MODEL))
    {
        m_tokenReplacements =
            MakeTokenReplacements(properties->GetProperty(DeviceProperties::DEVICE_MANUFACTURER),
                                  properties->GetProperty(DeviceProperties::DEVICE_MODEL));
    }

    // The matrix stacks hand their current matrices here from now on.
    MatrixManager::UploadHooks hooks;
    hooks.SetWorldMatrix = &_SetWorldHook;
    hooks.SetViewMatrix = &_SetViewHook;
    hooks.SetTextureMatrix = &_SetTextureHook;
    hooks.SetProjectionMatrix = &_SetProjectionHook;
    MatrixManager::SetUploadHooks(hooks);
}

GLES2ShaderManager::~GLES2ShaderManager()
{
    // The hooks are cleared first, so the matrix stacks can no longer call into a manager that is
    // being destroyed.
    MatrixManager::SetUploadHooks(MatrixManager::UploadHooks());
    ClearPrograms();
}

// Returns the words to swap in shader source for a device, an empty map for most. The tests are
// case-sensitive substring searches, so model names with a suffix match too, and a null string
// matches nothing.
std::map<std::string, std::string> GLES2ShaderManager::MakeTokenReplacements(const char* manufacturer,
                                                                             const char* model)
{
    std::map<std::string, std::string> replacements;
    if (_ContainsText(manufacturer, "samsung") &&
        (_ContainsText(model, "SM-G920") || _ContainsText(model, "SM-N910")))
        replacements[s_mediump] = s_highp;
    return replacements;
}

void GLES2ShaderManager::DeviceLost(DisplayManager*) {}

// Rebuilds the programs in place from their files and kept defines, so program pointers held
// elsewhere stay usable. The bound program is forgotten first, which makes the next BindProgram
// bind anew and send every uniform.
void GLES2ShaderManager::DeviceReset(DisplayManager*)
{
    m_boundIndex = -1;
    m_boundProgram = nullptr;
    for (auto& [index, program] : m_programs)
        program->LoadProgram();
    for (auto& [index, program] : m_alphaTestPrograms)
        program->LoadProgram();
}

// Indices 0 to 5 are fixed slots: once filled, the held program is returned whatever name or
// defines are asked for. Above 5 a program is shared by name and defines, and 6 asks for the next
// free number. Returns null if the program does not build; the manager keeps ownership of what it
// returns.
GLES2Program* GLES2ShaderManager::LoadProgram(const char* name, PROGRAM_INDEX index,
                                              const DefineList* defines)
{
    if (!name || index < 0)
        return nullptr;
    const AsciiString wanted(name);
    if (index > 5)
    {
        for (const auto& [existingIndex, program] : m_programs)
        {
            if (!program->GetName().Equals(wanted))
                continue;
            const std::vector<AsciiString>& held = program->GetDefines();
            const size_t count = defines ? defines->GetDefines().size() : 0;
            if (held.size() != count)
                continue;
            bool same = true;
            // Both lists are sorted by AddDefine, so comparing by position is enough to tell equal
            // sets.
            for (size_t i = 0; i < count && same; ++i)
                same = held[i].Equals(defines->GetDefines()[i]);
            // The program found keeps the index it was loaded under, which may differ from the one
            // passed in.
            if (same)
                return program;
        }
        // The counter is raised before use, so after ClearPrograms, which sets it to 6, the first
        // custom program gets 7 and never 6 itself.
        if (index == 6)
            index = ++m_nextCustomIndex;
    }
    else
    {
        auto existing = m_programs.find(index);
        if (existing != m_programs.end())
            return existing->second;
    }

    GLES2Program* program = new GLES2Program(wanted, index, defines);
    if (!program->LoadProgram())
    {
        if (m_firstFailure.empty())
            m_firstFailure = program->GetFailure();
        delete program;
        return nullptr;
    }
    // A custom index named by the caller may already hold a program of another name: the new one
    // takes the slot and the old one goes, so nothing leaks.
    auto existing = m_programs.find(index);
    if (existing != m_programs.end())
    {
        // BindProgram calls Unbind on the bound program before a switch, so the pointer must be
        // cleared before the object is deleted.
        if (existing->second == m_boundProgram)
        {
            m_boundProgram = nullptr;
            m_boundIndex = -1;
        }
        delete existing->second;
        existing->second = program;
    }
    else
    {
        m_programs[index] = program;
    }
    // On failure the call has already removed program from the map and deleted it, so the pointer
    // must not be touched here.
    if (!_LoadAlphaTestProgram(program, index, defines))
        return nullptr;
    return program;
}

// Builds the twin of a fixed program that BindProgram picks while the display's alpha test is on.
// Returns true when no twin is needed. On false, program itself has been deleted.
bool GLES2ShaderManager::_LoadAlphaTestProgram(GLES2Program* program, PROGRAM_INDEX index,
                                               const DefineList* defines)
{
    // Removes the twin of whatever held this slot before, so an old one cannot be paired with the
    // new program.
    _DeleteAlphaTestProgram(index);
    // Custom programs keep one build: an effect resolves its properties' locations against the
    // program it first binds, once.
    if (index > 5 || !_SourceMentions(program->GetFragmentPath(), c_displayAlphaTestDefine))
        return true;
    // Works on a copy, leaving the caller's list and the plain program without the extra define.
    DefineList withTest;
    if (defines)
        withTest = *defines;
    withTest.AddDefine(AsciiString(c_displayAlphaTestDefine));
    GLES2Program* testing = new GLES2Program(program->GetName(), index, &withTest);
    if (testing->LoadProgram())
    {
        m_alphaTestPrograms[index] = testing;
        return true;
    }
    // A program whose alpha test does not build is refused whole: drawn untested, a cut-out would
    // show the quads around it.
    if (m_firstFailure.empty())
        m_firstFailure = testing->GetFailure();
    delete testing;
    if (program == m_boundProgram)
    {
        m_boundProgram = nullptr;
        m_boundIndex = -1;
    }
    m_programs.erase(index);
    delete program;
    return false;
}

void GLES2ShaderManager::_DeleteAlphaTestProgram(PROGRAM_INDEX index)
{
    auto found = m_alphaTestPrograms.find(index);
    if (found == m_alphaTestPrograms.end())
        return;
    if (found->second == m_boundProgram)
    {
        // Unbinds while the object still exists, since Unbind needs its locations to disable the
        // attribute arrays.
        m_boundProgram->Unbind();
        m_boundProgram = nullptr;
        m_boundIndex = -1;
    }
    delete found->second;
    m_alphaTestPrograms.erase(found);
}

// Gives the plain build even while the alpha test is on; only BindProgram chooses between the two.
GLES2Program* GLES2ShaderManager::GetProgram(PROGRAM_INDEX index) const
{
    auto found = m_programs.find(index);
    return found == m_programs.end() ? nullptr : found->second;
}

GLES2Program* GLES2ShaderManager::GetAlphaTestProgram(PROGRAM_INDEX index) const
{
    auto found = m_alphaTestPrograms.find(index);
    return found == m_alphaTestPrograms.end() ? nullptr : found->second;
}

// Makes the program current and brings its uniforms up to date. Returns true only when a different
// program was bound; false means either that it was bound already or that the index has none, so
// it is no sign of failure by itself.
bool GLES2ShaderManager::BindProgram(PROGRAM_INDEX index)
{
    GLES2Program* program = GetProgram(index);
    if (program && _DisplayAlphaTestOn())
    {
        if (GLES2Program* testing = GetAlphaTestProgram(index))
            program = testing;
    }
    // Compares programs, not indices: turning the alpha test on or off selects the other build, so
    // the same index can still lead to a real switch.
    if (program && program == m_boundProgram)
    {
        m_boundProgram->RefreshConstants(false);
        return false;
    }
    if (m_boundProgram)
        m_boundProgram->Unbind();
    m_boundProgram = nullptr;
    m_boundIndex = -1;
    // An index with no program leaves nothing bound; the draw that asked for it draws nothing.
    if (!program)
        return false;
    m_boundProgram = program;
    m_boundIndex = index;
    program->Bind();
    program->RefreshConstants(true);
    return true;
}

// Stores the matrix without any GL call; a draw sees it once BindProgram next runs. A null matrix
// keeps the old one, as in the other setters.
void GLES2ShaderManager::SetWorldMatrix(const _Matrix44<float>* matrix)
{
    if (!matrix)
        return;
    m_worldMatrix = *matrix;
    for (unsigned row = 0; row < 3; ++row)
    {
        // Normalising each axis takes the scale out: an axis of (0, 2, 0) becomes (0, 1, 0). The
        // nine floats keep the order of the 4x4 matrix, as glUniformMatrix3fv expects.
        _Vector3<float> axis(matrix->m[row * 4], matrix->m[row * 4 + 1], matrix->m[row * 4 + 2]);
        axis.Normalise();
        m_worldRotation[row * 3] = axis.x;
        m_worldRotation[row * 3 + 1] = axis.y;
        m_worldRotation[row * 3 + 2] = axis.z;
    }
}

void GLES2ShaderManager::SetViewMatrix(const _Matrix44<float>* matrix)
{
    if (matrix)
        m_viewMatrix = *matrix;
}

void GLES2ShaderManager::SetTextureMatrix(const _Matrix44<float>* matrix)
{
    if (matrix)
        m_textureMatrix = *matrix;
}

void GLES2ShaderManager::SetProjectionMatrix(const _Matrix44<float>* matrix)
{
    if (!matrix)
        return;
    m_projectionMatrix = *matrix;
    const float e10 = matrix->m[10];
    const float e14 = matrix->m[14];
    // Recovers the planes from a perspective matrix, where a works out as far / near. With near 1
    // and far 3, e10 is -2 and e14 is -3, so a is -3 / -1 = 3, near is -3 * -2 / 6 = 1 and far is
    // 3 * 1 = 3.
    const float a = (e10 - 1.0f) / (e10 + 1.0f);
    m_znear = e14 * (1.0f - a) / (2.0f * a);
    m_zfar = a * m_znear;
}

int GLES2ShaderManager::GetMaximumBoneCount() const
{
    // Each 4x4 bone matrix takes four uniform vectors, and 32 vectors stay for the shader's other
    // uniforms, so the palette fits the device's vertex uniform vectors.
    const int vectors = m_vertexUniformBudget / 4;
    // 128 vectors leave room for (128 - 32) / 4 = 24 bones, and the upper limit of 304 for 68.
    const int bones = (vectors - 32) / 4;
    return bones > 0 ? bones : 0;
}

std::string GLES2ShaderManager::ReplaceTokenIfNeeded(const std::string& token) const
{
    auto found = m_tokenReplacements.find(token);
    return found == m_tokenReplacements.end() ? token : found->second;
}

// Deletes all programs, so pointers from LoadProgram or GetProgram are invalid afterwards. The
// bound one is released first, while it still exists. Custom numbering restarts, so an index kept
// from before may later name a different program.
void GLES2ShaderManager::ClearPrograms()
{
    if (m_boundProgram)
        m_boundProgram->Unbind();
    m_boundProgram = nullptr;
    m_boundIndex = -1;
    for (auto& [index, program] : m_programs)
        delete program;
    m_programs.clear();
    for (auto& [index, program] : m_alphaTestPrograms)
        delete program;
    m_alphaTestPrograms.clear();
    m_nextCustomIndex = 6;
    m_firstFailure.clear();
}
} // namespace Plinth
