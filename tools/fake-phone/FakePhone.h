#pragma once

#include <map>
#include <string>
#include <vector>

namespace quillon {

// A GSM phone's answers to the AT commands of a phonebook import, read from a small script. It sees
// bytes from the line and gives back the bytes the phone would send; the terminal is someone else's job.
class FakePhone
{
public:
    // Reads a script; on a line it cannot read, false with the reason and the line number in error.
    // A phone already set up keeps its settings for the keys the script does not name.
    bool LoadScript(const std::string& text, std::string& error);

    // Takes bytes from the line: a command ends at CR, LF is ignored. Returns everything the phone
    // sends back for the commands completed by these bytes (often nothing).
    std::string Receive(const std::string& bytes);
    // The answer to one command given without its CR; empty when the phone stays silent.
    std::string Answer(const std::string& command);

    // How many non-empty commands have come, answered or not.
    int CommandsSeen() const { return m_commandsSeen; }
    // The speeds the script says the phone answers at; a pseudo-terminal carries no speed, so they
    // are only reported.
    const std::vector<int>& BaudRates() const { return m_baudRates; }

private:
    struct Storage
    {
        enum Kind { Range, CmeError, PlainError } kind = Range;
        std::string range;
        std::vector<std::string> entries;
    };

    bool ParseLine(const std::string& line, int number, std::string& error);
    std::string Listing(const std::string& arguments);
    // The +CPBR: line of a script entry, its name (UTF-8 in the script) in the phone's character set.
    std::string EntryLine(const std::string& entry) const;
    std::string InCharacterSet(const std::string& utf8) const;
    std::string Reply(const std::vector<std::string>& lines, const std::string& final = "OK");

    std::string m_manufacturer = "Fake";
    std::string m_model = "Phone";
    std::vector<int> m_baudRates;
    int m_ignoreFirst = 0;
    int m_silentAfter = -1;
    bool m_echo = false;
    // The answer to AT+CSCS?; empty: the phone does not know the command.
    std::string m_characterSet;
    std::vector<std::string> m_unsolicited;
    std::vector<std::string> m_storageOrder;
    std::map<std::string, Storage> m_storages;
    // Entries may name a storage declared further down; checked once the script is read.
    std::vector<std::pair<int, std::string>> m_entryStorages;

    std::string m_selected;
    std::string m_pending;
    int m_commandsSeen = 0;
    int m_echoOffSeen = 0;
};

} // namespace quillon
