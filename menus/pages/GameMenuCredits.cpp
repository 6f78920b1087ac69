/*
 * Shows the credits as a moving roll, either in a menu window with a back row or at the end of the
 * game with a key prompt. The constructor turns the translated text into list items, recorded in
 * m_lines, and gives the roll a reference to the page. The event "start" sets the roll going,
 * after which each Render advances it; the roll works on the page through its line queries,
 * SetAlpha and SetScrollFraction. At the end of the game a later event shows the prompt, and the
 * next key is reported to a script agent. Detach stops the page's music and the prompt.
 */
#include "menus/pages/GameMenuCredits.h"

#include "app/EventManager.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "menus/ExtrasServices.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "script/ScriptCall.h"
#include "ui/TextWrap.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"
#include "world/AgentEvents.h"

#include <algorithm>

namespace
{
// Line alignments: right (end of game) or centred (menu), vertically centred.
constexpr uint32_t kEndOfGameAlignment = 2052;
constexpr uint32_t kMenuAlignment = 2050;
constexpr int32_t kBackRowAlignment = 4098;
// The window style bits the end-of-game window goes without.
constexpr int32_t kEndOfGameClearedStyles = 8 | 32;
constexpr float kPromptOrder = 10000.0f;
// The menu credits window's share of the viewport height (the big 3 x 2
// frame's).
constexpr float kMenuWindowHeight = 0.75f;
const char* const kMenuMusic = "music/music/credits";
const char* const kEndOfGameMusic = "music/music/credits_endgame";

uint32_t ScaleAlpha(uint32_t colour, float factor)
{
    // Adding 0.5 rounds to the nearest value, and the clamp below keeps a factor outside 0 to 1
    // from spilling over the byte. 0xFF102030 at 0.5 gives 127.5 + 0.5 = 128, so 0x80102030.
    const float alpha = float(colour >> 24) * factor + 0.5f;
    const uint32_t byte = alpha <= 0.0f ? 0u : alpha >= 255.0f ? 255u : uint32_t(alpha);
    return (colour & 0x00FFFFFFu) | (byte << 24);
}

void Colour(CUIControlLabel& label, uint32_t colour)
{
    // Text and image take the same colour, so one call fades text lines and picture lines alike.
    label.textColour = colour;
    label.ownTextColour = true;
    label.imageColour = colour;
}
} // namespace

void CGameMenuCredits::CCreditsLine::SetAlpha(float factor) const
{
    // Starts from the stored full colours each time, so repeated fading does not add up. A factor
    // of 0 clears the whole colour, not just its alpha; 1 or more leaves it as stored.
    uint32_t first = m_colour;
    uint32_t second = m_secondColour;
    if (factor == 0.0f)
        first = second = 0;
    else if (factor < 1.0f)
    {
        first = ScaleAlpha(first, factor);
        second = ScaleAlpha(second, factor);
    }
    if (m_label)
        Colour(*m_label, first);
    if (m_secondLabel)
        Colour(*m_secondLabel, second);
}

CGameMenuCredits::CGameMenuCredits(CGameMenuManager& manager, int32_t argument)
    : CGameMenu(manager, manager.Translate("UI_menu_credits"), SEPARATOR_PICTURE_BEFORE_LAST), m_argument(argument)
{
    const SGameMenuServices& services = manager.GetServices();
    const Ptr<CUIWindowSkin>& skin = manager.GetSkin();
    // Without a skin the line height is 0 here, and further down the fonts are empty and the
    // colours 0.
    const float lineHeight = skin ? skin->lineHeight : 0.0f;
    const float viewport = services.application->GetViewportHeight();
    const bool endOfGame = IsEndOfGame();
    float spacerHeight = 0.0f;
    if (!endOfGame)
    {
        SetFrameBackground("hud\\menu_window_3x2_big");
        // The roll scrolls inside the window: it never grows past the
        // frame's share of the screen with the text, and it is wide enough
        // for the lines beside the list's scroll bar (a line reaching under
        // the bar would never count as wholly in view).
        SetHeight(kMenuWindowHeight * viewport);
        SetWidth(kMenuWindowHeight * viewport);
    }
    else
    {
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        const Vec4 safe = forms != nullptr ? forms->GetSafeRegion() : Vec4();
        const float width = safe.z - 2.0f * lineHeight;
        // Used twice: as the window's height and as the height of the empty first item, which
        // fills the window before any text comes in.
        spacerHeight = CCreditsRoll::kWindowHeightFraction * safe.w;
        SetSeparatorLayout(SEPARATOR_NONE);
        SetStyleFlags(GetStyleFlags() & ~kEndOfGameClearedStyles);
        SetWidth(width);
        SetHeight(spacerHeight);
        // The window's frame margin is the line height already (the skin
        // overrides no margin).
        SetPosition(Vec2(safe.x + safe.z - 0.03f * safe.z - width, safe.y + (safe.w - spacerHeight) * 0.5f));
        InvalidateLayout();
    }
    SetStretchSeparators(false);

    m_list = Ptr<CUIContainerOrder>(new CUIContainerOrder(true, 0.0f, -1));
    // The roll sets the list's position itself: the list shows no scroll
    // bar of its own.
    m_list->SetScrollingAllowed(false, false);

    const UniString text = manager.Translate("credits");
    const TDynArray<SCreditsLine> source = ParseCreditsText(text);
    const uint32_t alignment = endOfGame ? kEndOfGameAlignment : kMenuAlignment;
    m_outline = endOfGame;
    m_font = skin ? skin->fonts[0] : String();
    m_smallerFont = skin ? skin->fonts[5] : String();
    m_primary = skin ? skin->GetColor(SkinColourNames.Of(ESkinColourName::Primary)) : 0;
    m_readOnly = skin ? skin->GetColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)) : 0;
    // Pictures are square, with sides a quarter of the viewport's height.
    m_pictureSize = 0.25f * viewport;

    if (endOfGame)
    {
        // The spacer is also the first entry of m_lines, so at the end of the game source line n
        // sits at index n + 1: three source lines make four entries.
        Ptr<CUIControlLabel> spacer(
            new CUIControlLabel(UniString(), String("hud_solid"), Vec2(1.0f, spacerHeight), 0u));
        spacer->minimumSize = Vec2(1.0f, spacerHeight);
        CCreditsLine line;
        line.m_label = spacer;
        line.m_item = Ptr<CUIItem>(spacer.Get());
        m_list->Append(line.m_item, UniString(), int32_t(alignment), false);
        m_lines.PushBack(line);
    }
    for (const SCreditsLine& entry : source)
        AddLine(entry, alignment);

    // Made after m_lines is filled, since the roll asks about lines by index, and before Open,
    // since Render uses it without a check. The count passed leaves out the spacer; the flag
    // beside it tells that there is one.
    m_roll = std::make_unique<CCreditsRoll>(*this, endOfGame, int32_t(source.Count()));
    AddControlItem(Ptr<CUIItem>(m_list.Get()), -1, true, UniString());
    if (!endOfGame)
        AddItem(manager.Translate("UI_label_back"), String("__back"), kBackRowAlignment, false, -1,
                SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));
    if (endOfGame)
        m_roll->ResetAlphas();

    // The roll starts only with this event; without an event manager the page opens but stays
    // still.
    if (services.events != nullptr)
        services.events->PostDelayed(kStartDelay, String("start"), nullptr, this);
    IGameMenuExtras& extras = *services.extras;
    // The other music is paused before the credits track starts, and Detach undoes both.
    extras.SetMusicPaused(true, false);
    extras.PlayMusic(String(endOfGame ? kEndOfGameMusic : kMenuMusic), s_sound_musicvolume.GetFloat());
    // The page's rows keep to the window: the list takes what the back row
    // leaves and scrolls inside it.
    if (GetContent())
        GetContent()->SetScrollingAllowed(false, false);
    Open();
}

CGameMenuCredits::~CGameMenuCredits() = default;

Ptr<CUIControlLabel> CGameMenuCredits::MakeLabel(const UniString& text, const String& font) const
{
    Ptr<CUIControlLabel> label(new CUIControlLabel(text, 0u, 1u, -1, true));
    label->SetFontName(font);
    // The outline flag is the page's, so m_outline has to be set before the first line is made.
    label->textFlag = m_outline;
    label->imageColour = 0;
    return label;
}

void CGameMenuCredits::AddLine(const SCreditsLine& source, uint32_t alignment)
{
    // Each kind of line below sets m_label and m_item; the line queries use them without a check.
    CCreditsLine line;
    const uint32_t colour = source.colour == SCreditsLine::COLOUR_PRIMARY ? m_primary : m_readOnly;
    if (source.kind == SCreditsLine::KIND_PICTURE)
    {
        // A picture line is a label without text; its colour is stored here and put on by
        // SetAlpha.
        line.m_label = Ptr<CUIControlLabel>(
            new CUIControlLabel(UniString(), source.style, Vec2(m_pictureSize, m_pictureSize), 0u));
        line.m_label->textColour = 0;
        line.m_label->ownTextColour = true;
        line.m_colour = colour;
        line.m_item = Ptr<CUIItem>(line.m_label.Get());
    }
    else
    {
        // The heading's font lies seven sizes above the skin's.
        const String font = source.font == SCreditsLine::FONT_HEADING   ? StepFontSize(m_font, 0, 99, -7)
                            : source.font == SCreditsLine::FONT_SMALLER ? m_smallerFont
                                                                        : m_font;
        if (source.kind == SCreditsLine::KIND_COLUMNS)
        {
            Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, 0.0f, -1));
            const Ptr<CUIWindowSkin>& skin = GetManager().GetSkin();
            row->SetSpacing(skin ? skin->lineHeight : 0.0f);
            // The left column's font is stepped by 5, the opposite direction to the heading's -7.
            line.m_secondLabel = MakeLabel(source.left, StepFontSize(font, 0, 99, 5));
            line.m_label = MakeLabel(source.text, font);
            row->Append(Ptr<CUIItem>(line.m_secondLabel.Get()), UniString(), -1, true);
            row->Append(Ptr<CUIItem>(line.m_label.Get()), UniString(), -1, true);
            // Columns ignore the source's colour: the main text is always primary, the left text
            // always read-only.
            line.m_colour = m_primary;
            line.m_secondColour = m_readOnly;
            line.m_item = Ptr<CUIItem>(row.Get());
        }
        else
        {
            line.m_label = MakeLabel(source.text, font);
            // An empty line still becomes a label and so keeps its index and its place in the
            // list, but without a margin.
            if (source.text.IsEmpty())
                line.m_label->SetMargin(0.0f);
            line.m_colour = colour;
            line.m_item = Ptr<CUIItem>(line.m_label.Get());
        }
    }
    // The same item goes to the list and to m_lines, because ItemRect finds a line's place by it.
    // For columns it is the whole row, otherwise the label.
    m_list->Append(line.m_item, UniString(), int32_t(alignment), false);
    m_lines.PushBack(line);
}

bool CGameMenuCredits::ItemRect(int32_t line, Vec2& position, Vec2& size) const
{
    // An item the list has no information for yields false, and both visibility tests then report
    // the line as not visible.
    const CUIContainer::CChildInfo* info = m_list->FindChildInfo(m_lines[uint32_t(line)].m_item);
    if (info == nullptr)
        return false;
    // The item's own rectangle inside its cell, not the cell, so the space around an aligned line
    // does not count.
    position = info->cellPosition + info->itemOffset;
    size = info->itemSize;
    return true;
}

bool CGameMenuCredits::IsLineFullyVisible(int32_t line) const
{
    Vec2 position;
    Vec2 size;
    return ItemRect(line, position, size) && m_list->IsRectFullyVisible(position, size);
}

bool CGameMenuCredits::IsLinePartlyVisible(int32_t line) const
{
    Vec2 position;
    Vec2 size;
    return ItemRect(line, position, size) && m_list->IsRectVisible(position, size, true, true, true);
}

// Looks at the main label only; the left label of a column line is not asked.
bool CGameMenuCredits::HasPicture(int32_t line) const { return m_lines[uint32_t(line)].m_label->HasPicture(); }

bool CGameMenuCredits::IsLineEmpty(int32_t line) const
{
    // A picture has no text and counts as empty too, so HasPicture is needed to tell it from a
    // blank line.
    return m_lines[uint32_t(line)].m_label->GetValueText().IsEmpty();
}

void CGameMenuCredits::GetLineSpan(int32_t line, float& top, float& height) const
{
    // Measured on the screen, unlike ItemRect, and for columns from the main label, not the row.
    const CUIControlLabel& label = *m_lines[uint32_t(line)].m_label;
    top = label.GetScreenPosition().y;
    height = label.GetScreenSize().y;
}

// Only the vertical position moves; the horizontal one is held at 0.
void CGameMenuCredits::SetScrollFraction(float fraction) { m_list->SetScrollPosition(Vec2(0.0f, fraction)); }

void CGameMenuCredits::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // Drawn before the roll advances, so the roll reads the line positions of this frame and what
    // it changes shows from the next one.
    CGameMenu::Render(position, size, clip);
    if (!m_roll->IsStarted())
        return;
    IGameMenuApplication& application = *GetManager().GetServices().application;
    // Real time scaled by d_credits_speed: 2 doubles the pace and 0 holds the roll still.
    m_roll->Advance(application.GetRealDelta() * d_credits_speed.GetFloat(), application.GetViewportHeight());
}

bool CGameMenuCredits::HandleEndOfGameInput(bool report)
{
    // Input is consumed even when it is not reported, so before the prompt appears a key has no
    // effect at the end of the game.
    if (!m_promptShown || !report)
        return true;
    StopPrompt();
    CScriptCall call;
    // At the end of the game the page's argument is the id of the agent that receives the event.
    BeginAgentEventById(call, uint32_t(m_argument), kKeyPressedEvent).PushString("KeyPressed");
    call.Call();
    // Cleared so that one prompt reports one key; later input is consumed without a further event.
    m_promptShown = false;
    return true;
}

bool CGameMenuCredits::OnChar(int32_t character)
{
    // A character is reported at once, since it has no release to wait for.
    if (IsEndOfGame())
        return HandleEndOfGameInput(true);
    return CUIWindow::OnChar(character);
}

bool CGameMenuCredits::OnKey(int32_t key, bool down)
{
    // A key held down is reported when it is released.
    if (IsEndOfGame())
        return HandleEndOfGameInput(!down);
    return CGameMenu::OnKey(key, down);
}

bool CGameMenuCredits::OnMouseButton(const Vec2& position, bool down)
{
    return CUIWindow::OnMouseButton(position, down);
}

bool CGameMenuCredits::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    const SGameMenuServices& services = GetManager().GetServices();
    if (name == String("start"))
    {
        m_roll->Start();
        // Posted from here, so the prompt's delay counts from the start of the roll and not from
        // the opening of the page.
        if (IsEndOfGame() && services.events != nullptr)
            services.events->PostDelayed(kPromptDelay, String("any_key"), nullptr, this);
        return true;
    }
    if (name == String("any_key") && IsEndOfGame())
    {
        IGameMenuExtras& extras = *services.extras;
        // Input is let through again before the prompt appears, so the key it asks for can arrive.
        extras.UnblockInputEvents();
        m_promptShown = true;
        // The play id is kept because StopPrompt needs it to end the animation.
        m_promptPlayId = extras.StartOverlayAnimation(String("hud\\loading.aix"), 0.0f, kPromptOrder);
        extras.SetObjectVisible(m_promptPlayId, String("press_any_key_to_skip"), true);
        // The animation holds more than the prompt; these objects are hidden so that the credits
        // stay visible behind it.
        for (const char* hidden : {"bg", "bg_picture", "progress_all"})
            extras.SetObjectVisible(m_promptPlayId, String(hidden), false);
        return true;
    }
    return false;
}

void CGameMenuCredits::StopPrompt()
{
    // -1 stands for no running prompt, so the call from Detach does nothing once a key has already
    // stopped it.
    if (m_promptPlayId == -1)
        return;
    GetManager().GetServices().extras->StopAnimation(m_promptPlayId, 0.0f);
    m_promptPlayId = -1;
}

void CGameMenuCredits::Detach()
{
    // The base class is called each time, but what follows runs once: a second pass would unpause
    // and stop music that may belong to another page by then.
    CGameMenu::Detach();
    if (m_detached)
        return;
    m_detached = true;
    IGameMenuExtras& extras = *GetManager().GetServices().extras;
    if (extras.HasSoundEngine())
    {
        extras.SetMusicPaused(false, false);
        // Both tracks are stopped by name, whichever of them this page had started.
        extras.StopSoundByName(String(kMenuMusic));
        extras.StopSoundByName(String(kEndOfGameMusic));
    }
    // Outside the sound check, because the prompt has to go even without a sound engine.
    StopPrompt();
}

Ptr<CUIWindow> BuildGameMenuCredits(CGameMenuManager& manager, const String&, int32_t argument)
{
    // The constructor opens the page itself, so no Open follows here.
    return Ptr<CUIWindow>(new CGameMenuCredits(manager, argument));
}
