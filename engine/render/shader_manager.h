#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/matrix.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class DisplayManager;

// 0 to 5 are fixed slots (0 unlit textured, 2 unlit untextured, 3 the 2D batcher's); 6 asks for a new
// custom index; 7 and up are custom programs in load order.
using PROGRAM_INDEX = int32_t;

// One uniform or attribute declaration found in a program's source text.
struct GLES2Uniform
{
    std::string m_type;
    std::string m_name;
    int32_t m_location = -1;
    bool m_isAttribute = false;

    // Each does nothing for a null uniform or one the linker dropped (negative location), so callers
    // can set optional uniforms without checking.
    static void SetGLUniformChecked1f(GLES2Uniform* uniform, float value);
    static void SetGLUniformChecked1fv(GLES2Uniform* uniform, int count, const float* values);
    static void SetGLUniformChecked2fv(GLES2Uniform* uniform, int count, const float* values);
    static void SetGLUniformChecked3fv(GLES2Uniform* uniform, int count, const float* values);
    static void SetGLUniformChecked4fv(GLES2Uniform* uniform, int count, const float* values);
    static void SetGLUniformCheckedMatrix4fv(GLES2Uniform* uniform, int count, bool transpose,
                                             const float* values);
};

// Define names, kept sorted (AsciiString ordering) and free of duplicates, so two requests for the
// same set compare equal pair by pair whatever order they were added in.
class DefineList
{
public:
    void AddDefine(const AsciiString& text);
    const std::vector<AsciiString>& GetDefines() const { return m_defines; }

    std::vector<AsciiString> m_defines;
};

// Declared variables are ordered by the name's hash (effects list them in that order), but two names
// are one entry only when their bytes are equal: names that differ only in case, or that merely share
// a hash, are distinct GL uniforms.
struct GLES2UniformNameOrder
{
    bool operator()(const AsciiString& a, const AsciiString& b) const;
};
using GLES2DeclaredVariables = std::map<AsciiString, GLES2Uniform, GLES2UniformNameOrder>;

// Text helpers of the source assembly.
// Copies up to the next "\n" (not included) and moves past it; false when the text ended first.
bool GetNextLine(const char*& cursor, std::string& line);
// Non-empty runs between spaces and tabs, and "[" too unless keepBrackets.
std::vector<std::string> Tokenize(const std::string& line, bool keepBrackets);
// Cuts the text at its first "[".
void TrimOffArray(std::string& text);

extern _Matrix44<float> s_cachedWorldMatrix;
extern _Matrix44<float> s_cachedViewMatrix;
extern _Matrix44<float> s_cachedProjectionMatrix;
extern _Matrix44<float> s_cachedTextureMatrix;
extern Colour s_cachedDrawColor;
extern const char* const s_mediump;
extern const char* const s_highp;

// One linked program built from a vertex and a fragment source file found by name.
class GLES2Program
{
public:
    // The standard inputs, looked up by exact name after every link. The two alpha-test uniforms stand
    // in for the fixed-function alpha test GL ES 2.0 lacks.
    enum StandardInput : unsigned
    {
        IN_POSITION,
        IN_NORMAL,
        IN_TANGENT,
        IN_BITANGENT,
        IN_VERTEXCOLOUR,
        IN_UV,
        IN_BONEWEIGHTS,
        IN_BONEINDEXS,
        U_WORLDMATRIX,
        U_WORLDMATRIXROT,
        U_VIEWMATRIX,
        U_PROJECTIONMATRIX,
        U_TEXTUREMATRIX,
        U_DISPLAYCOLOUR,
        U_ZNEAR,
        U_ZFAR,
        U_DIFFUSETEXTURE,
        U_ALPHATESTFUNC,
        U_ALPHATESTREF,
        STANDARD_INPUT_COUNT
    };
    static const char* GetStandardInputName(StandardInput input);

    // Room for the define lines ahead of a source file's text.
    static constexpr unsigned c_defineSpace = 2048;
    static constexpr unsigned c_noName = 0xFFFFFFFFu;

    GLES2Program(const AsciiString& name, PROGRAM_INDEX index, const DefineList* defines);
    ~GLES2Program();

    GLES2Program(const GLES2Program&) = delete;
    GLES2Program& operator=(const GLES2Program&) = delete;

    bool LoadProgram();
    void UnloadProgram();
    void Bind();
    void Unbind();
    void RefreshConstants(bool force);
    void FindAttribs();
    // Asks GL every time; nothing is cached.
    int32_t GetUniform(const char* name) const;

    static void GenerateFileNames(std::vector<std::string>& out, const char* name);
    // On failure the shader is deleted again, shader is c_noName, and `failure` (when given) says
    // which file failed and why, as the log line does.
    static bool CompileShader(unsigned& shader, const char* path, unsigned type,
                              GLES2DeclaredVariables& table, const std::vector<AsciiString>& defines,
                              std::string* failure = nullptr);
    static void UpdatePrecision(char** text);

    PROGRAM_INDEX GetIndex() const { return m_index; }
    const AsciiString& GetName() const { return m_name; }
    unsigned GetGLProgram() const { return m_program; }
    bool IsBound() const { return m_bound; }
    const std::string& GetVertexPath() const { return m_vertexPath; }
    const std::string& GetFragmentPath() const { return m_fragmentPath; }
    GLES2DeclaredVariables& GetDeclaredVariables() { return m_declared; }
    const GLES2DeclaredVariables& GetDeclaredVariables() const { return m_declared; }
    // Null when the source declares no such name.
    GLES2Uniform* FindDeclared(const char* name);
    int32_t GetStandardLocation(StandardInput input) const { return m_locations[input]; }
    const std::vector<AsciiString>& GetDefines() const { return m_defines; }
    // Why the last LoadProgram failed: the file and the compiler's or linker's first words.
    const std::string& GetFailure() const { return m_failure; }

private:
    PROGRAM_INDEX m_index;
    AsciiString m_name;
    unsigned m_vertexShader = c_noName;
    unsigned m_fragmentShader = c_noName;
    unsigned m_program = c_noName;
    bool m_bound = false;
    std::string m_vertexPath;
    std::string m_fragmentPath;
    GLES2DeclaredVariables m_declared;
    int32_t m_locations[STANDARD_INPUT_COUNT];
    std::vector<AsciiString> m_defines;
    std::string m_failure;
    // What this program's alpha-test uniforms hold, so unchanged state is not sent on every rebind.
    float m_sentAlphaFunc = -2.0f;
    float m_sentAlphaRef = -1.0f;
};

// The process-wide owner of every program, and the feed of the engine's standard uniforms. Render
// thread only.
class GLES2ShaderManager
{
public:
    // Created on first call, which must be on the render thread with the context current: construction
    // asks GL for its limits.
    static GLES2ShaderManager* GetInstance();

    virtual ~GLES2ShaderManager();
    GLES2ShaderManager(const GLES2ShaderManager&) = delete;
    GLES2ShaderManager& operator=(const GLES2ShaderManager&) = delete;

    // GL ES contexts here are never lost; the operations exist for the device-resource contract.
    virtual void DeviceLost(DisplayManager* device);
    virtual void DeviceReset(DisplayManager* device);

    // Null when no candidate source pair builds; the reason is logged (each distinct one once). A
    // fixed slot's fragment source that names c_displayAlphaTestDefine is built a second time with it
    // defined, and BindProgram binds that build in the slot's place while the display's alpha test is
    // on (a custom program's source tests alpha by the uniforms alone).
    GLES2Program* LoadProgram(const char* name, PROGRAM_INDEX index, const DefineList* defines);
    static constexpr const char* c_displayAlphaTestDefine = "DISPLAY_ALPHA_TEST";
    // The reason the first program that failed to build since the programs were last cleared did
    // so, or empty: content without which nothing draws is found out while loading, not as a black
    // screen.
    const std::string& GetFirstFailure() const { return m_firstFailure; }
    // True when another program became bound: the index's program, or its alpha-testing build while
    // the display's alpha test is on.
    bool BindProgram(PROGRAM_INDEX index);
    GLES2Program* GetBoundProgram() const { return m_boundProgram; }
    PROGRAM_INDEX GetBoundIndex() const { return m_boundIndex; }
    // Null when nothing is loaded at the index.
    GLES2Program* GetProgram(PROGRAM_INDEX index) const;
    // The fixed slot's alpha-testing build, or null when its source has none.
    GLES2Program* GetAlphaTestProgram(PROGRAM_INDEX index) const;

    void SetWorldMatrix(const _Matrix44<float>* matrix);
    void SetViewMatrix(const _Matrix44<float>* matrix);
    void SetTextureMatrix(const _Matrix44<float>* matrix);
    void SetProjectionMatrix(const _Matrix44<float>* matrix);
    const _Matrix44<float>& GetWorldMatrix() const { return m_worldMatrix; }
    const float* GetWorldRotation() const { return m_worldRotation; }
    const _Matrix44<float>& GetViewMatrix() const { return m_viewMatrix; }
    const _Matrix44<float>& GetTextureMatrix() const { return m_textureMatrix; }
    const _Matrix44<float>& GetProjectionMatrix() const { return m_projectionMatrix; }
    float GetZNear() const { return m_znear; }
    float GetZFar() const { return m_zfar; }

    // The largest bone palette a skinned vertex shader may declare within the device's uniform limit.
    int GetMaximumBoneCount() const;
    int GetVertexUniformBudget() const { return m_vertexUniformBudget; }
    std::string ReplaceTokenIfNeeded(const std::string& token) const;
    const std::string& GetShaderSubfolder() const { return m_shaderSubfolder; }
    void ClearPrograms();

    // The replacements some devices need: their mediump is too coarse for the engine's shaders.
    static std::map<std::string, std::string> MakeTokenReplacements(const char* manufacturer,
                                                                    const char* model);

private:
    GLES2ShaderManager();

    // Builds (or drops) the alpha-testing build of the program just loaded at the index.
    bool _LoadAlphaTestProgram(GLES2Program* program, PROGRAM_INDEX index, const DefineList* defines);
    void _DeleteAlphaTestProgram(PROGRAM_INDEX index);

    std::map<PROGRAM_INDEX, GLES2Program*> m_programs;
    // Sources that test alpha only when built for it: a shader that may discard loses its early depth
    // test on tiled GPUs, and a software rasteriser shades every fragment through the test, which is
    // off for nearly every draw (a headless run of the game took two fifths less time without it).
    std::map<PROGRAM_INDEX, GLES2Program*> m_alphaTestPrograms;
    PROGRAM_INDEX m_nextCustomIndex = 6;
    PROGRAM_INDEX m_boundIndex = -1;
    GLES2Program* m_boundProgram = nullptr;
    _Matrix44<float> m_worldMatrix;
    float m_worldRotation[9] = {};
    _Matrix44<float> m_viewMatrix;
    _Matrix44<float> m_textureMatrix;
    _Matrix44<float> m_projectionMatrix;
    float m_znear = 0.0f;
    float m_zfar = 0.0f;
    std::string m_shaderSubfolder;
    int32_t m_vertexUniformBudget = 0;
    std::map<std::string, std::string> m_tokenReplacements;
    std::string m_firstFailure;
};
} // namespace Plinth
