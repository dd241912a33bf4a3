/*
 * Reads the credits XML into a flat list of entries, turns those into positioned lines and scrolls
 * them until the scroll reports that it has finished or a button is pressed. Parsing and layout
 * are separate steps: Enter fills the entries and clears m_built, and the first UpdateScroll after
 * that builds the lines. The button callbacks are static and have no screen to work on, so they
 * leave their choice in aboutMenuAction. Update reads it, fades to black and asks for the next
 * state once the fade has stopped.
 */
#include "game/screens/legacy/about.h"

#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/resources/bitmap_font.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "game/core/button.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/economy/award_manager.h"
#include "game/screens/legacy/end_screen.h"
#include "game/screens/main_menu.h"

#include <json/value.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>

int About::aboutMenuAction = 0;

namespace
{
constexpr int c_headlineFont = 0;
} // namespace

void About::AddEntry(int32_t type, int32_t size, const char* text, Colour colour)
{
    CreditData entry;
    entry.type = type;
    entry.size = size;
    CopyLegacyText(entry.text, text);
    entry.colour = colour;
    m_entries.push_back(entry);
}

void About::LoadCredits()
{
    TiXmlDocument document;
    // Cleared here as well as in ParseCreditsData, which is not reached when the file fails to
    // load.
    m_entries.clear();
    if (LoadLegacyXml(c_creditsFile, document))
        ParseCreditsData(document, IsiPadResolution());
}

bool About::ParseCreditsText(const char* text, size_t length, bool tablet)
{
    m_entries.clear();
    TiXmlDocument document;
    if (!ParseLegacyXml(text, length, document))
        return false;
    ParseCreditsData(document, tablet);
    return true;
}

void About::ParseCreditsData(const TiXmlDocument& document, bool tablet)
{
    m_entries.clear();
    // The list is cleared once, outside the callback, so the entries of several matching elements
    // would add up in document order.
    ForEachLegacyElement(document, "credits_file",
                         [&](const TiXmlElement& file) { ParseAttribs_CreditsFile(file, tablet); });
}

// Keeps the children in document order, because the order of the entries is what places the lines
// later. Elements with other names are skipped. An entry's size is the space down to the next
// entry, not the height of its text, which BuildLines sets.
void About::ParseAttribs_CreditsFile(const TiXmlElement& file, bool tablet)
{
    for (const TiXmlElement* child = file.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Value(), "gap") == 0)
        {
            AddEntry(CreditData::Gap, LegacyNumber(*child, "size"), "", Colour::White);
        }
        else if (std::strcmp(child->Value(), "title") == 0)
        {
            AddEntry(CreditData::Heading, tablet ? 58 : 44, LegacyAttribute(*child, "text"), Colour::White);
            ParseAttribs_Credits(*child, tablet);
        }
    }
}

void About::ParseAttribs_Credits(const TiXmlElement& title, bool tablet)
{
    const int32_t size = tablet ? 27 : 36;
    ForEachLegacyLine(title, "credit",
                      [&](const TiXmlElement& credit)
                      { AddEntry(CreditData::Credit, size, LegacyAttribute(credit, "text"), Colour::White); });
    // The awards follow all of the title's own credits, wherever the awards element stands among
    // them.
    if (title.FirstChildElement("awards") != nullptr)
    {
        const AwardManager* awards = AwardManager::GetInstance();
        char text[c_legacyTextSize];
        Colour colour;
        // GetAward returning false is what ends the loop. The top byte of the award's colour is
        // forced to 0xFF, whatever the award holds there.
        for (int i = 0; awards->GetAward(i, text, sizeof(text), &colour); ++i)
            AddEntry(CreditData::Credit, size, text, Colour(colour.PlatformColour() | 0xFF000000u));
    }
}

// Walks the entries downwards from c_lowestFirstLine. A gap makes no line and only moves y, so
// there can be fewer lines than entries.
void About::BuildLines(const std::string& buildId)
{
    m_lines.clear();
    // One more than the entries, for the build line.
    m_lines.reserve(m_entries.size() + 1);
    float y = LegacyScroll::c_lowestFirstLine;
    // UpdateScroll has already run the scroll over the still empty list when it calls this, so a
    // finished flag from that step must not end the screen.
    m_scroll.finished = false;
    for (const CreditData& entry : m_entries)
    {
        if (entry.type != CreditData::Gap)
        {
            LegacyLine line;
            line.x = entry.type == CreditData::Heading ? -220.0f : -204.0f;
            line.height = entry.type == CreditData::Heading ? 32.0f : 20.0f;
            line.y = y;
            line.colour = entry.colour;
            // Copies as many bytes as the line's buffer holds, so CreditData::text must not be
            // smaller than LegacyLine::text.
            std::memcpy(line.text, entry.text, sizeof(line.text));
            m_lines.push_back(line);
        }
        // Gaps count here too, since the build line below is placed from the last entry of
        // whatever type.
        m_lastSpacing = entry.size;
        y -= static_cast<float>(entry.size) * 40.0f / 60.0f;
    }
    if (!buildId.empty())
    {
        LegacyLine line;
        line.x = -204.0f;
        line.height = 20.0f;
        line.colour = Colour::White;
        // 21.33 units below where the last entry was placed.
        line.y = y + static_cast<float>(m_lastSpacing) * 40.0f / 60.0f - 21.333334f;
        CopyLegacyText(line.text, buildId.c_str());
        m_lines.push_back(line);
    }
    m_built = true;
}

// A missing manager, configuration or value, or a value that is not a string, gives the empty
// text, which BuildLines takes as no build line.
std::string About::RemoteBuildId()
{
    const Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    const Plinth::ServiceConfiguration* configuration = services != nullptr ? services->GetConfiguration() : nullptr;
    if (configuration == nullptr || !configuration->HasRemoteConfig())
        return std::string();
    const Json::Value* build = configuration->GetRemoteConfig("buildId");
    if (build == nullptr || !build->isString())
        return std::string();
    return build->asString();
}

std::string About::VersionLine(const char* version)
{
    return std::string("Version ") + (version != nullptr ? version : "") + "(" + std::to_string(c_versionNumber) + ")";
}

// The first call scrolls an empty list and then builds it, so new lines stay at their starting
// places until the next call. Building here and not in Enter also puts off the build lookup until
// the first update.
void About::UpdateScroll(const LegacyScrollInput& input, float dt, float width, float height, bool tablet)
{
    m_scroll.Update(input, m_lines, dt, width, height, tablet);
    if (!m_built)
        BuildLines(RemoteBuildId());
}

bool About::Back()
{
    aboutMenuAction = 1;
    return false;
}

bool About::Stats()
{
    aboutMenuAction = 2;
    return false;
}

void About::Enter(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const bool tablet = IsiPadResolution();
    // Shares the main menu's picture instead of loading another.
    m_background = MainMenu::pBackground;
    m_back = LoadTexture2D("textures/btnback.tex");
    m_backPressed = LoadTexture2D("textures/btnbackpress.tex");
    m_stats = LoadTexture2D("textures/btn_statistics.tex");
    m_statsPressed = LoadTexture2D("textures/btn_statisticspress.tex");
    m_cross = LoadTexture2D("textures/btncross.tex");

    LoadCredits();
    m_lines.clear();
    m_touch.Init(-1);

    if (ButtonManager* buttons = game.GetButtonManager())
    {
        buttons->Add(NewLegacyButton(m_back, m_backPressed, 0, &About::Back, w, h, tablet));
        buttons->Add(NewLegacyButton(m_stats, m_statsPressed, 1, &About::Stats, w, h, tablet));
    }
    // The action is static and outlives the screen, so a press left over from an earlier visit
    // would start the fade in the first Update.
    aboutMenuAction = 0;
    m_built = false;
    m_leaving = false;
    m_scroll.Reset();
    game.GetFade().FadeToNormal(32.0f);
}

void About::Update(GameContext& game)
{
    // The buttons run before the checks below, so a press starts the fade in the same step.
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Update(game);
    if (m_leaving)
    {
        if (!game.GetFade().IsRunning())
        {
            // Action 2 goes to the statistics. Anything else goes to the main menu, including 0,
            // which is what a scroll that finished without a press leaves.
            game.SetTask(aboutMenuAction == 2 ? GameContext::StateStatistics : GameContext::StateMainMenu);
            game.GetFade().FadeToNormal(32.0f);
            aboutMenuAction = 0;
        }
        return;
    }
    if (aboutMenuAction != 0 || m_scroll.finished)
    {
        game.GetFade().FadeToBlack(32.0f);
        m_leaving = true;
        return;
    }
    UpdateScroll(ReadLegacyFinger(m_touch), game.m_fixedStep, g_logicalWindowSize.width, g_logicalWindowSize.height, IsiPadResolution());
}

void About::Draw(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const bool tablet = IsiPadResolution();
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    DrawLegacyBackground(m_background, w, h);
    DrawLegacyLines(game, c_headlineFont, m_lines, h, tablet);
    if (Plinth::Font* font = game.GetFont(c_headlineFont))
    {
        const std::string version = VersionLine(game.GetVersionText());
        Plinth::Utf8StringProxy proxy(version.c_str());
        Plinth::Utf8StringIterator text;
        text.Init(proxy);
        // The tablet uses half the phone's offsets and text size. With a logical size of 568 by
        // 320 the phone's text is placed at 164, 146.
        font->DrawString(text,
                         tablet ? _Vector3<float>(w / 2.0f - 60.0f, h / 2.0f - 7.0f, 0.0f)
                                : _Vector3<float>(w / 2.0f - 120.0f, h / 2.0f - 14.0f, 0.0f),
                         Colour::White, tablet ? 7.0f : 14.0f, _Vector2<float>(0.0f, 0.0f), 1u, 1.0f, nullptr, 0.0f);
    }
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Draw(game);
    // The waiting flags are static members of EndScreen, so a post begun there can still be under
    // way while this screen shows.
    if (m_cross && (EndScreen::m_fbwaitingForPost || EndScreen::m_twitwaitingForPost))
    {
        if (tablet)
            sprites->_DrawSprite(m_cross, _Vector2<float>(w / 2.0f - 13.0f, h / 2.0f - 11.0f),
                                 _Vector2<float>(16.0f, 16.0f), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, Colour::White, nullptr, 0,
                                 -1, -1, -1, -1);
        else
            sprites->_DrawSprite(m_cross, _Vector2<float>(w / 2.0f - 26.0f, h / 2.0f - 22.0f),
                                 _Vector2<float>(32.0f, 32.0f), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, Colour::White, nullptr, 0,
                                 -1, -1, -1, -1);
    }
}

void About::Exit(GameContext& game)
{
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Clear();
    m_entries.clear();
    m_lines.clear();
    // Clears this screen's own pointer; MainMenu::pBackground is left as it is.
    m_background.Clear();
    m_back.Clear();
    m_backPressed.Clear();
    m_stats.Clear();
    m_statsPressed.Clear();
    m_cross.Clear();
}

About::About() = default;

About::~About() = default;
