#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "game/core/task_manager.h"
#include "game/core/touch.h"
#include "game/screens/legacy/legacy_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
}
class TiXmlDocument;
class TiXmlElement;

// One parsed entry of the legacy credits file.
struct CreditData
{
    enum Type : int32_t
    {
        Heading = 0,
        Credit = 1,
        Gap = 2,
    };
    int32_t type = Heading;
    int32_t size = 0;
    char text[c_legacyTextSize] = {};
    Colour colour;
};

// Game state 4: the older credits, a list read from "xml/credits.xml" that scrolls like the
// statistics' list, the game's version in the top-right corner, and buttons back to the main menu
// and on to the statistics. Main thread.
class About : public TaskState
{
public:
    static constexpr const char* c_creditsFile = "xml/credits.xml";
    // The number the version line carries after the version text.
    static constexpr int c_versionNumber = 16;
    // 0 nothing, 1 back pressed, 2 statistics pressed.
    static int aboutMenuAction;

    // Out of line: the textures it holds are only declared here.
    About();
    ~About() override;

    void Enter(GameContext& game) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Exit(GameContext& game) override;

    // Reads the file once (a failure logs and leaves no entries) and parses it.
    void LoadCredits();
    void ParseCreditsData(const TiXmlDocument& document, bool tablet);
    // The entries from a document's text; false for text that is not XML, which leaves none.
    bool ParseCreditsText(const char* text, size_t length, bool tablet);
    // The lines from the entries, then the build line when there is one (empty: none).
    void BuildLines(const std::string& buildId);
    void UpdateScroll(const LegacyScrollInput& input, float dt, float width, float height, bool tablet);
    // "Version 2.3.0(16)" for the version text 2.3.0.
    static std::string VersionLine(const char* version);
    // The remote configuration's "buildId" when it is a text; empty otherwise.
    static std::string RemoteBuildId();

    static bool Back();
    static bool Stats();

    const std::vector<CreditData>& GetEntries() const { return m_entries; }
    const std::vector<LegacyLine>& GetLines() const { return m_lines; }
    std::vector<LegacyLine>& GetLines() { return m_lines; }
    const LegacyScroll& GetScroll() const { return m_scroll; }
    bool IsLeaving() const { return m_leaving; }

private:
    void ParseAttribs_CreditsFile(const TiXmlElement& file, bool tablet);
    void ParseAttribs_Credits(const TiXmlElement& title, bool tablet);
    void AddEntry(int32_t type, int32_t size, const char* text, Colour colour);

    Plinth::SmartPtr<Plinth::Texture2D> m_background;
    Plinth::SmartPtr<Plinth::Texture2D> m_back;
    Plinth::SmartPtr<Plinth::Texture2D> m_backPressed;
    Plinth::SmartPtr<Plinth::Texture2D> m_stats;
    Plinth::SmartPtr<Plinth::Texture2D> m_statsPressed;
    Plinth::SmartPtr<Plinth::Texture2D> m_cross;
    Touch m_touch;
    std::vector<CreditData> m_entries;
    std::vector<LegacyLine> m_lines;
    LegacyScroll m_scroll;
    bool m_built = false;
    bool m_leaving = false;
    int32_t m_lastSpacing = 0;
};
