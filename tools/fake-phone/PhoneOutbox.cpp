#include "PhoneOutbox.h"

#include <algorithm>

namespace quillon {

// Answers go out in the order of their commands, however long each one takes.
PhoneOutbox::Clock::time_point PhoneOutbox::AnswerTime(Clock::time_point now, int extraMs) const
{
    return EchoTime(now + std::chrono::milliseconds(m_replyDelayMs + extraMs));
}

PhoneOutbox::Clock::time_point PhoneOutbox::EchoTime(Clock::time_point now) const
{
    auto due = now;
    for (const auto& item : m_items)
        if (item.kind == Item::Answer)
            due = std::max(due, item.due);
    return due;
}

void PhoneOutbox::Add(Item::Kind kind, Clock::time_point due, std::string bytes)
{
    if ((kind == Item::Answer || kind == Item::Unsolicited || kind == Item::Raw) && bytes.empty())
        return;
    Item item;
    item.kind = kind;
    item.due = due;
    item.bytes = std::move(bytes);
    Add(std::move(item));
}

void PhoneOutbox::Add(Item item)
{
    m_items.insert(std::upper_bound(m_items.begin(), m_items.end(), item,
                                    [](const Item& a, const Item& b) { return a.due < b.due; }),
                   std::move(item));
}

// An unsolicited line waits while a command runs or a message is being typed (AT+CNMI mode 2: buffered
// while the line is reserved).
bool PhoneOutbox::Holds(const Item& item, bool prompting) const
{
    return item.kind == Item::Unsolicited &&
           (prompting || std::any_of(m_items.begin(), m_items.end(),
                                     [](const Item& i) { return i.kind == Item::Answer; }));
}

std::optional<PhoneOutbox::Item> PhoneOutbox::TakeDue(Clock::time_point now, bool prompting)
{
    for (size_t i = 0; i < m_items.size() && m_items[i].due <= now; ++i) {
        if (Holds(m_items[i], prompting))
            continue;
        Item item = std::move(m_items[i]);
        m_items.erase(m_items.begin() + long(i));
        return item;
    }
    return std::nullopt;
}

std::optional<PhoneOutbox::Clock::time_point> PhoneOutbox::NextDue(bool prompting) const
{
    for (const auto& item : m_items)
        if (!Holds(item, prompting))
            return item.due;
    return std::nullopt;
}

} // namespace quillon
