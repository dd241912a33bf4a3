/*
 * Turns a constant table of credit lines into the pages of a roll found on the bound screen.
 * OnScreenPtrBound looks the roll up and subscribes to its finished-loading event; that event
 * leads to BuildCredits, which asks for one page per entry and writes text, height and font size
 * into it. The weak pointer to the roll also records where the handle is subscribed. Pointer and
 * subscription must therefore change together, and Unsubscribe has to run before another roll is
 * taken or the handle goes away.
 */
#include "game/screens/credits_screen.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/widgets/component_credits.h"
#include "engine/ui/widgets/component_text.h"

#include <array>

namespace
{
using Plinth::AsciiString;
using Plinth::Component;

constexpr CreditsEntry Heading(const char* text)
{
    return CreditsEntry{true, text};
}
constexpr CreditsEntry Name(const char* text)
{
    return CreditsEntry{false, text};
}

// The order is the order of the roll. The font lines name the faces the content pack ships under
// the game's font names (content/fonts/README) with the makers their font files state.
constexpr std::array<CreditsEntry, 87> c_credits = {{
    Heading("Corvane Dev Team"),
    Name("Ada Thornwick"),
    Name("Bram Okonedo"),
    Name("Celia Marsh"),
    Name("Dorian Vale"),
    Name("Elsie Quarrington"),
    Name("Felix Ambrose"),
    Name("Greta Hollins"),
    Name("Hugo Penhale"),
    Name("Iris Calloway"),
    Name("Jonah Breck"),
    Heading("KQV"),
    Name("Kit Larkspur"),
    Name("Lena Farrow"),
    Name("Milo Tressel"),
    Name("Nadia Ferro"),
    Name("Otto Brindle"),
    Name("Priya Castell"),
    Name("Quentin Ashby"),
    Name("Rosa Delacourt"),
    Name("Silas Wren"),
    Name("Tamsin Hale"),
    Name("Ulric Stave"),
    Heading("Sound"),
    Name("Vera Oakes"),
    Heading("Corvane"),
    Name("Wendell Pike"),
    Name("Xenia Rooke"),
    Name("Yusuf Harlow"),
    Name("Zara Linford"),
    Name("Abel Morrow"),
    Name("Bianca Sorrel"),
    Name("Caspian Reed"),
    Name("Delia Frost"),
    Name("Emrys Coldwell"),
    Name("Fiona Blackstock"),
    Name("Gideon Tull"),
    Name("Hazel Winterbourne"),
    Name("Ivo Mercer"),
    Name("Juno Ravensworth"),
    Name("Kasimir Dunn"),
    Name("Lottie Pembroke"),
    Name("Magnus Thorne"),
    Name("Nell Ashcombe"),
    Name("Oren Gale"),
    Name("Petra Lindqvist"),
    Name("Rowan Holloway"),
    Name("Sabine Croft"),
    Name("Tobias Wynn"),
    Name("Una Fairweather"),
    Heading("Corvane QA"),
    Name("Victor Quill"),
    Name("Willa Brightmore"),
    Name("Xavier Stone"),
    Name("Yara Kettering"),
    Name("Zeke Marlowe"),
    Name("Alma Redfern"),
    Name("Basil Crane"),
    Heading("Corvane Thanks"),
    Name("Cora and Dex Middleton"),
    Name("Edith Vance"),
    Name("Flora Hask and Gus Tembley"),
    Name("Harriet Moss"),
    Name("Ian Carrow"),
    Name("Jess Orchard and Kurt Bellamy"),
    Name("Lydia Fenn"),
    Name("Marcus Aldred"),
    Name("Nora Silvester"),
    Heading("KQV Thanks"),
    Name("Oscar Penrose"),
    Name("Phoebe Lark"),
    Name("Ralph Munroe"),
    Name("Stella Harwood"),
    Name("Theo Blakely"),
    Name("Ursula Kent"),
    Name("Vincent Hay"),
    Name("Winifred Cole"),
    Name("Yvonne Ellery"),
    Name("Zachary Plume"),
    Name("Agnes Birch"),
    Name("Barnaby Locke"),
    Name("Clara Westmacott"),
    Heading("Visual FX system"),
    Name("Particle effects by Corvane Dev Team"),
    Heading("Fonts"),
    Name("DejaVu Sans Bold by Bitstream, Inc. and the DejaVu fonts team"),
    Name("DejaVu Serif Bold by Bitstream, Inc. and the DejaVu fonts team"),
}};

// Heading and name lines differ in page height and in the size and offset of their text.
struct LineStyle
{
    float pageHeight;
    _Vector3<float> textPosition;
    float fontSize;
};
// The style is chosen per entry by its heading flag. With 9 headings and 78 names the page heights
// add up to 9 * 110 + 78 * 34 = 3642.
constexpr LineStyle c_headingStyle{110.0f, {0.0f, 10.0f, 0.0f}, 30.0f};
constexpr LineStyle c_nameStyle{34.0f, {0.0f, -5.0f, 0.0f}, 22.0f};

// Sets a property the component has; a page or text made from other content without it is left
// as it is.
template <typename T>
void SetIfPresent(Component& component, const char* name, const T& value)
{
    if (Plinth::UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name)))
        entry->SetValue(value);
}

// Adding and removing both build their delegate here, so the two name the same object and method.
// If they differed, the removal would not match what was added and the roll would keep calling the
// handle.
Component::ComponentEvent::DelegateType FinishedLoadingDelegate(CreditsScreen* screen)
{
    return Component::ComponentEvent::DelegateType(screen, &CreditsScreen::CreditsComponentFinishedLoading);
}
} // namespace

// Counts the lines of the table, headings and names alike, which is 87 and not the 9 headings.
int NumberOfCreditCategories()
{
    // This is the size in the array's type. With fewer lines listed than that, the remaining
    // entries would be name lines with a null text; with more, the table would not compile.
    return static_cast<int>(c_credits.size());
}

// The table has no end marker, so a caller must stop at NumberOfCreditCategories(). It is constant
// data that lives as long as the program, and nobody frees it.
const CreditsEntry* creditsEntries()
{
    return c_credits.data();
}

CreditsScreen::CreditsScreen() : Plinth::Lattice::UIScreen(AsciiString(c_screenName)) {}

CreditsScreen::~CreditsScreen()
{
    // The roll may outlive this handle (the screen stays loaded): it must not call back into it.
    Unsubscribe();
}

void CreditsScreen::Unsubscribe()
{
    // A roll that has been deleted reads as null here, and then there is no event left to leave.
    if (Plinth::ComponentCredits* credits = m_credits.Get())
        credits->GetOnFinishedLoadingEvent().RemoveDelegate(FinishedLoadingDelegate(this));
    m_credits.Set(nullptr);
}

void CreditsScreen::OnScreenPtrBound()
{
    Plinth::ComponentScreen* screen = GetScreenPtr();
    Plinth::ComponentCredits* credits =
        screen != nullptr ? Component::TryCast<Plinth::ComponentCredits>(screen->GetComponent(AsciiString("@Credits")))
                          : nullptr;
    // Binding again to the same roll keeps the one subscription; without this test the delegate
    // would be taken off and added again. It also ends the case where there was no roll before and
    // there is none now.
    if (credits == m_credits.Get())
        return;
    // A different roll, or none, was found: the old one is left first, while m_credits still
    // points to it.
    Unsubscribe();
    if (credits == nullptr)
        return;
    m_credits.Set(credits);
    credits->GetOnFinishedLoadingEvent().AddDelegate(FinishedLoadingDelegate(this));
}

void CreditsScreen::CreditsComponentFinishedLoading(Plinth::Component*, bool&)
{
    BuildCredits();
}

void CreditsScreen::BuildCredits()
{
    Plinth::ComponentCredits* credits = m_credits.Get();
    // The page count serves as the mark that the roll is built, so no separate flag has to be
    // reset when a new roll is bound.
    if (credits == nullptr || credits->GetNumPages() != 0)
        return;
    credits->ResizePageArray(NumberOfCreditCategories());
    // The roll may make fewer pages than asked (no template to clone), and never more entries are
    // read than the table holds.
    for (int i = 0; i < credits->GetNumPages() && i < NumberOfCreditCategories(); ++i)
    {
        Component* page = credits->GetPage(i);
        if (page == nullptr)
            continue;
        // Page and entry share an index: page 0 is a heading and gets height 110 and font size 30,
        // page 1 is a name and gets 34 and 22.
        const CreditsEntry& entry = c_credits[static_cast<size_t>(i)];
        const LineStyle& style = entry.heading ? c_headingStyle : c_nameStyle;
        auto* text = Component::TryCast<Plinth::ComponentText>(page->GetComponent(AsciiString("@Text")));
        if (text != nullptr)
            text->SetText(AsciiString(entry.text));
        // The height belongs to the page, so it is set even when the page has no text under
        // "@Text".
        SetIfPresent(*page, "height", style.pageHeight);
        if (text != nullptr)
        {
            SetIfPresent(*text, "position", style.textPosition);
            SetIfPresent(*text, "fontSize", style.fontSize);
        }
    }
    // The heights were written as plain properties, so a new layout is requested once, after the
    // last page.
    credits->InvalidateLayout();
}
