/*
 * Keeps a process-wide list of bars in registration order, plus one auto-hide holder per edge. A
 * bar registers, asks QueryPos for its area, then reports its band through SetPos. A changed band
 * is announced to the other bars, which may call back into SetPos before the first call returns.
 * Client pointers are not owned, so a bar has to call Remove before it is destroyed.
 */
#include "strip/AppBarShell.h"

#include "strip/AppBarState.h"

#include <algorithm>

namespace quillon {

AppBarShell& AppBarShell::instance()
{
    static AppBarShell shell;
    return shell;
}

AppBarShell::Entry* AppBarShell::find(const AppBarClient* bar)
{
    // The result points into m_bars, so it is good only until the next push_back or erase.
    auto it = std::find_if(m_bars.begin(), m_bars.end(), [bar](const Entry& e) { return e.bar == bar; });
    return it == m_bars.end() ? nullptr : &*it;
}

const AppBarShell::Entry* AppBarShell::find(const AppBarClient* bar) const
{
    return const_cast<AppBarShell*>(this)->find(bar);
}

bool AppBarShell::Register(AppBarClient* bar)
{
    if (!bar || find(bar))
        return false;
    m_bars.push_back(Entry{bar, -1, {}});
    return true;
}

void AppBarShell::Remove(AppBarClient* bar)
{
    for (auto& holder : m_autoHide) {
        if (holder == bar)
            holder = nullptr;
    }
    Entry* entry = find(bar);
    if (!entry)
        return;
    // Read before the erase, which leaves entry pointing at something else.
    const bool heldSpace = !entry->band.isEmpty();
    m_bars.erase(m_bars.begin() + (entry - m_bars.data()));
    if (heldSpace)
        tellOthers(bar);
}

bool AppBarShell::IsRegistered(const AppBarClient* bar) const
{
    return find(bar) != nullptr;
}

QRect AppBarShell::QueryPos(const AppBarClient* bar, int edge, QRect area) const
{
    for (const Entry& other : m_bars) {
        // Bars after this one in the list are ignored, so two bars at one edge never push each
        // other in turn.
        if (other.bar == bar)
            break;
        if (other.edge != edge || other.band.isEmpty())
            continue;
        switch (edge) {
        case AppBarEdge::kLeft:
            area.setLeft(std::max(area.left(), other.band.right() + 1));
            break;
        case AppBarEdge::kTop:
            // With a band covering rows 0 to 29, bottom() is 29 and the area starts at row 30; max
            // leaves an area that already starts lower alone.
            area.setTop(std::max(area.top(), other.band.bottom() + 1));
            break;
        case AppBarEdge::kRight:
            area.setRight(std::min(area.right(), other.band.left() - 1));
            break;
        case AppBarEdge::kBottom:
            area.setBottom(std::min(area.bottom(), other.band.top() - 1));
            break;
        default:
            break;
        }
    }
    return area;
}

void AppBarShell::SetPos(AppBarClient* bar, int edge, QRect band)
{
    Entry* entry = find(bar);
    if (!entry)
        return;
    // An empty band is stored in one form whatever the edge, so going from floating to unknown
    // announces nothing.
    if (band.isEmpty()) {
        edge = -1;
        band = QRect();
    }
    // This early return ends the chain of bars answering each other's moves.
    if (entry->edge == edge && entry->band == band)
        return;
    entry->edge = edge;
    entry->band = band;
    tellOthers(bar);
}

bool AppBarShell::SetAutoHideBar(AppBarClient* bar, int edge, bool on)
{
    if (edge < AppBarEdge::kLeft || edge > AppBarEdge::kBottom)
        return false;
    AppBarClient*& holder = m_autoHide[static_cast<size_t>(edge)];
    if (!on) {
        if (holder == bar)
            holder = nullptr;
        return true;
    }
    if (holder && holder != bar)
        return false;
    holder = bar;
    return true;
}

AppBarClient* AppBarShell::AutoHideBar(int edge) const
{
    if (edge < AppBarEdge::kLeft || edge > AppBarEdge::kBottom)
        return nullptr;
    return m_autoHide[static_cast<size_t>(edge)];
}

void AppBarShell::tellOthers(const AppBarClient* changed)
{
    // A copy: a bar told may move, and its band change tells the others in turn.
    const std::vector<Entry> bars = m_bars;
    for (const Entry& other : bars) {
        // The second test skips a bar that was removed while the earlier ones were being told.
        if (other.bar != changed && find(other.bar))
            other.bar->OnShellPosChanged();
    }
}

} // namespace quillon
