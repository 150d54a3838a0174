#include "common/StringTable.h"

#include "common/Cp1252.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace quillon::StringTable {

namespace {

struct Entry
{
    int id;
    const char* utf8;
};

// Each subsystem keeps its texts in its own list, written in UTF-8 for readability.
constexpr Entry kEntries[] = {
#include "common/strings/common.inc"
#include "common/strings/compose.inc"
#include "common/strings/converter.inc"
#include "common/strings/converter_window.inc"
#include "common/strings/delivery.inc"
#include "common/strings/web_services.inc"
#include "common/strings/modem.inc"
#include "common/strings/kdeconnect.inc"
#include "common/strings/modem_manager.inc"
#include "common/strings/errors.inc"
#include "common/strings/gateway.inc"
#include "common/strings/help.inc"
#include "common/strings/phonebook.inc"
#include "common/strings/queue.inc"
#include "common/strings/shell.inc"
#include "common/strings/strip.inc"
};

using Table = std::unordered_map<int, std::string>;

std::shared_ptr<const Table> builtIn()
{
    Table m;
    // emplace keeps the first entry of a repeated id and ignores later ones.
    for (const Entry& e : kEntries)
        m.emplace(e.id, Cp1252::fromUtf8(e.utf8));
    return std::make_shared<const Table>(std::move(m));
}

// The table in force; a replacement swaps the whole table, so a reader always sees one of them.
std::mutex g_lock;

// Callers hold g_lock, since the reference gives access to the shared pointer itself.
std::shared_ptr<const Table>& current()
{
    static std::shared_ptr<const Table> table = builtIn();
    return table;
}

std::shared_ptr<const Table> table()
{
    std::lock_guard lock(g_lock);
    return current();
}

} // namespace

std::string text(int id)
{
    // Held for the whole lookup, so the table outlives the iterator into it even if another is put
    // in force.
    const auto t = table();
    auto it = t->find(id);
    return it == t->end() ? std::string() : it->second;
}

std::string filled(int id, std::initializer_list<std::string_view> values)
{
    const std::string source = text(id);
    std::string out;
    out.reserve(source.size());
    auto value = values.begin();
    for (size_t i = 0; i < source.size(); ++i) {
        const bool marker =
            source[i] == '%' && i + 1 < source.size() && (source[i + 1] == 's' || source[i + 1] == 'd');
        // "%s of %d" with the one value "A" gives "A of %d": once the values run out, a marker is
        // copied like other text.
        if (marker && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += source[i];
        }
    }
    return out;
}

bool has(int id)
{
    return table()->count(id) != 0;
}

std::vector<int> ids()
{
    const auto t = table();
    std::vector<int> out;
    out.reserve(t->size());
    for (const auto& [id, text] : *t)
        out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
}

void replaceWith(std::unordered_map<int, std::string> entries)
{
    // Built before the lock is taken, so readers do not wait while it is made.
    auto replacement = std::make_shared<const Table>(std::move(entries));
    std::lock_guard lock(g_lock);
    current() = std::move(replacement);
}

} // namespace quillon::StringTable
