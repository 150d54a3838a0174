#pragma once

#include <QRect>

#include <array>
#include <vector>

namespace quillon {

// What the desktop tells a registered bar.
class AppBarClient
{
public:
    virtual ~AppBarClient() = default;
    // Another bar took or gave up space: a docked bar works out its place again.
    virtual void OnShellPosChanged() = 0;
};

// The program's own register of its desktop bars: which bar holds which band of which edge, and which
// bar auto-hides at an edge (one per edge). Bars docked at the same edge stack in the order they
// registered, the first nearest the edge. Bands of other programs' panels are the window manager's
// business; the bars take them off the area they are given.
class AppBarShell
{
public:
    static AppBarShell& instance();

    // False when the bar was already registered.
    bool Register(AppBarClient* bar);
    // Gives up the bar's band and its auto-hide edge; the other bars are told.
    void Remove(AppBarClient* bar);
    bool IsRegistered(const AppBarClient* bar) const;

    // The area a bar may take at an edge: the given area less the bands of the bars registered before
    // it at the same edge.
    QRect QueryPos(const AppBarClient* bar, int edge, QRect area) const;
    // The band the bar holds now (empty: none). The other bars are told when it changed.
    void SetPos(AppBarClient* bar, int edge, QRect band);

    // Makes the bar the auto-hiding bar of an edge (false when another one is) or gives that up.
    bool SetAutoHideBar(AppBarClient* bar, int edge, bool on);
    AppBarClient* AutoHideBar(int edge) const;

private:
    struct Entry
    {
        AppBarClient* bar = nullptr;
        int edge = -1;
        QRect band;
    };
    Entry* find(const AppBarClient* bar);
    const Entry* find(const AppBarClient* bar) const;
    void tellOthers(const AppBarClient* changed);

    std::vector<Entry> m_bars;
    std::array<AppBarClient*, 4> m_autoHide{};
};

} // namespace quillon
