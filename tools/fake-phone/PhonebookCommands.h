#pragma once

#include "PhoneText.h"
#include "SimNetwork.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

// The phone's address books as a phonebook import reads them (3GPP TS 27.007 8.12-8.13): the storages
// AT+CPBS selects, their entries AT+CPBR lists, and the character set the names are sent in
// (AT+CSCS?).
class PhonebookCommands
{
public:
    // storage XX, entry XX, charset, silent-after. line: the script line's number, for the entries.
    PhoneText::Key ReadKey(const std::string& key, const std::string& value, int line, std::string& error);
    // Around the lines of one script: an entry may name a storage declared further down, so its
    // storage is checked at the end, where the first storage is selected when none is. False with the
    // reason.
    void BeginScript() { m_entryStorages.clear(); }
    bool EndScript(std::string& error);

    // The answer to one of its commands; nothing for another command.
    std::optional<std::string> Answer(const std::string& command, const std::string& upper,
                                      const SimNetwork& sim);

private:
    struct Storage
    {
        enum Kind { Range, CmeError, PlainError } kind = Range;
        std::string range;
        std::vector<std::string> entries;
    };

    std::string Listing(const std::string& arguments) const;
    // The +CPBR: line of a script entry, its name (UTF-8 in the script) in the phone's character set.
    std::string EntryLine(const std::string& entry) const;
    std::string InCharacterSet(const std::string& utf8) const;

    // The answer to AT+CSCS?; empty: the phone does not know the command.
    std::string m_characterSet;
    int m_silentAfter = -1;
    std::vector<std::string> m_storageOrder;
    std::map<std::string, Storage> m_storages;
    // Entries may name a storage declared further down; checked once the script is read.
    std::vector<std::pair<int, std::string>> m_entryStorages;
    std::string m_selected;
};

} // namespace quillon
