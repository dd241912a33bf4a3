/*
 * A bind during a hidden build only records the show as pending, and BeforeShow later carries it
 * out once; other binds run it immediately.
 */
#include "game/screens/prepared_screen.h"

void PreparedScreen::Prepare()
{
    if (IsLoaded())
        return;
    m_preparing = true;
    Load(false, true);
}

void PreparedScreen::BeforeShow()
{
    m_preparing = false;
    if (!m_showPending || !IsLoaded())
        return;
    m_showPending = false;
    OnBoundForShow();
}

void PreparedScreen::BindForShow()
{
    if (m_preparing)
        m_showPending = true;
    else
        OnBoundForShow();
    m_preparing = false;
}
