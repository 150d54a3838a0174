#pragma once

namespace quillon {

// A view of the phonebook that rebuilds itself from the list after each change.
class PhoneBookObserver
{
public:
    virtual ~PhoneBookObserver() = default;
    virtual void OnPhoneBookChanged() = 0;
};

} // namespace quillon
