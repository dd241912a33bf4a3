#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class LevelChunk;

// One coin picture: '*' is a coin, any other character an empty cell; the top row first.
struct CoinPattern
{
    std::string name;
    // Added to the coins' base height.
    int height = 0;
    // The fraction of the picture that lies before its anchor: 0.0, 0.5 or 1.0.
    float alignment = 0.5f;
    // The ground the picture needs: 0 any, 1 continuous ground (hazards allowed), 2 continuous
    // ground without hazards.
    int flags = 0;
    std::vector<std::string> rows;
};

using CoinPatternTable = std::map<std::string, CoinPattern>;

// The pictures' file. Opened with its backslash: every mount reads it as a "/".
inline constexpr const char* c_coinPatternsFile = "xml\\coin_patterns.txt";

// Whether the text holds any of '0' to '9'.
bool ContainsNumber(const std::string& text);

// Fills the table from the file's text (CR LF lines: each line loses its last character, so a
// file with bare LF ends loses a real one). Patterns of the same name replace earlier ones.
void ReadCoinPatterns(const char* text, size_t length, CoinPatternTable& table);

// What the coin placement reads of the level when it runs.
struct CoinLevelState
{
    // Level::Velocity(): 0 while the level is stopped.
    float velocity = 0.0f;
    float scrollX = 0.0f;
};

// The level's coin pictures and the state that spaces them out: which picture goes on a stretch
// of ground is chosen from the chunk's description through weights of the online settings
// ("coinPatterns"), damped by a density that the generation raises chunk by chunk and every
// placed picture resets. Main thread only.
class CoinPatterns
{
public:
    // Reads c_coinPatternsFile from any mount; false, leaving the table as it was, when no mount
    // has it.
    bool LoadCoinPatterns();
    // True when a picture was placed on the chunk.
    bool AddCoins(LevelChunk* chunk, const CoinLevelState& level);
    // The run's opening forgets the last picture and the density.
    void ResetPlacement();

    CoinPatternTable& GetTable() { return m_table; }
    const CoinPatternTable& GetTable() const { return m_table; }

    // Raised by the generation; 0 after every placed picture.
    float density = 0.0f;
    // World x of the right edge of the last picture.
    int rightEdge = 0;
    std::string description;
    int repeatCount = 0;

private:
    // The chosen pattern's name, or empty for none.
    std::string ChoosePattern(const std::string& chunkDescription);

    CoinPatternTable m_table;
};
