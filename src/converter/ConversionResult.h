#pragma once

#include "phonebook/PhoneBook.h"

#include <string>

namespace quillon {

// What reading one source gave: the contacts in source order, or the reason it failed (Windows-1252,
// ready to show; empty when the failure needs no message, as a cancelled choice).
struct ConversionResult
{
    bool ok = false;
    std::string message;
    PhoneBook::ContactList contacts;

    static ConversionResult Failed(std::string why)
    {
        ConversionResult r;
        r.message = std::move(why);
        return r;
    }
};

} // namespace quillon
