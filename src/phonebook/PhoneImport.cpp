#include "PhoneImport.h"

#include "common/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// Unscoped, so that a value passes straight to the int parameter of Text. The entries ending in
// One are the singular forms that CountText picks for a count of 1.
enum TextId {
    Searching = 35310,
    CannotOpen = 35311,
    NoPermission = 35312,
    CannotReadSettings = 35313,
    CannotSetSettings = 35314,
    Connected = 35315,
    TryingBaud = 35316,
    NoAnswer = 35317,
    UnknownAnswer = 32920,
    NotAPhone = 35318,
    Maker = 35319,
    UnexpectedError = 35320,
    Model = 35321,
    SimCount = 35322,
    SimFailed = 35323,
    PhoneCount = 35324,
    PhoneFailed = 35325,
    TotalCount = 35326,
    NothingImported = 35327,
    GivingUp = 35328,
    Unrecognised = 35329,
    PortOpened = 40100,
    NoPhoneFound = 40101,
    SimCountOne = 40102,
    PhoneCountOne = 40103,
    TotalCountOne = 40104,
    UnrecognisedOne = 40105,
};

// Tried in this order. ProbeSteps opens the port at the first, so that one needs no change of
// rate.
constexpr int baudRates[] = {9600, 19200, 115200};
// The type a phone reports for a number in international form; AddEntry leaves such numbers as
// they came.
constexpr int internationalType = 145;

std::string Text(int id, std::initializer_list<std::string_view> values = {})
{
    return StringTable::filled(id, values);
}

// A count of one takes the singular text ("Importato 1 contatto"), any other the plural.
std::string CountText(TextId plural, TextId singular, int count)
{
    return Text(count == 1 ? singular : plural, {std::to_string(count)});
}

std::string WithoutLineEnds(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Searches anywhere and in either case, because a quick reply can still hold the echo: ATE0 and
// its OK read "ATE0OK" once the line ends are gone.
bool ContainsOk(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if ((text[i] == 'O' || text[i] == 'o') && (text[i + 1] == 'K' || text[i + 1] == 'k'))
            return true;
    return false;
}

// The two longer forms are matched by their start, since an error code or text follows them.
bool IsErrorLine(const std::string& line)
{
    return line == "ERROR" || line.starts_with("+CME ERROR") || line.starts_with("+CMS ERROR");
}

// Lines a phone sends on its own, between or inside the replies to our commands.
bool IsUnsolicited(const std::string& line)
{
    // None of these begins an answer to a command sent here, so dropping them loses no reply.
    static const char* const starts[] = {"+CMTI:", "+CREG:", "+CRING:", "+CLIP:"};
    if (line == "RING")
        return true;
    return std::any_of(std::begin(starts), std::end(starts),
                       [&](const char* start) { return line.starts_with(start); });
}

// Reads digits from pos on and leaves pos behind them; false when there are none. At most nine are
// taken, so the value stays within 999999999 and fits a 32-bit int. A tenth digit remains unread
// and makes ParseEntry's test for the comma fail.
bool ParseUnsigned(const std::string& text, size_t& pos, int& value)
{
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

void SkipSpaces(const std::string& text, size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

// +CPBR: index,"number",type,"text" — extra fields after the name are tolerated.
bool ParseEntry(const std::string& line, std::string& number, int& type, std::string& name)
{
    const std::string head = "+CPBR:";
    if (!line.starts_with(head))
        return false;
    // For +CPBR: 3,"0612",129,"Anna" the steps below yield number 0612, type 129 and name Anna.
    // The index 3 is parsed only to get past it.
    size_t pos = head.size();
    int index;
    SkipSpaces(line, pos);
    if (!ParseUnsigned(line, pos, index) || line.compare(pos, 2, ",\"") != 0)
        return false;
    pos += 2;
    const size_t numberEnd = line.find('"', pos);
    // Equal positions mean an empty pair of quotes: an entry without a number is refused.
    if (numberEnd == std::string::npos || numberEnd == pos)
        return false;
    number = line.substr(pos, numberEnd - pos);
    pos = numberEnd + 1;
    if (pos >= line.size() || line[pos] != ',')
        return false;
    ++pos;
    SkipSpaces(line, pos);
    if (!ParseUnsigned(line, pos, type) || line.compare(pos, 2, ",\"") != 0)
        return false;
    pos += 2;
    // Searching from the end keeps quotes that belong to the name. When the closing quote is
    // missing, the search finds the opening one at pos - 1 and the line is refused. An empty name
    // passes, with nameEnd equal to pos.
    const size_t nameEnd = line.rfind('"');
    if (nameEnd < pos || (nameEnd + 1 < line.size() && line[nameEnd + 1] != ','))
        return false;
    name = line.substr(pos, nameEnd - pos);
    return true;
}

} // namespace

PhoneImport::PhoneImport(LogFunction log, PhoneImportSettings settings)
    : m_log(std::move(log)), m_settings(settings),
      m_port(SerialPortSettings{settings.quickPollMs, 1, settings.lockFolders})
{
}

// Only raises the flag. The running call sees it between its steps and cleans up in Settle, so the
// port is not closed from here in the middle of a read.
void PhoneImport::Cancel()
{
    m_cancelled.store(true);
}

// Stays silent after a cancel, so the steps can log on their way out without checking first.
void PhoneImport::Log(const std::string& text)
{
    if (!IsCancelled() && m_log)
        m_log(text);
}

// The steps have already run when this is entered, as their result is its argument. After a cancel
// it closes the port, drops the contacts read so far and returns false or 0, even if the steps had
// succeeded.
template <typename T> T PhoneImport::Settle(T result)
{
    if (!IsCancelled())
        return result;
    m_port.Close();
    m_contacts.clear();
    return T{};
}

bool PhoneImport::Probe(const std::string& device, int& baud)
{
    const bool found = Settle(ProbeSteps(device, baud));
    if (!found)
        m_port.Close();
    return found;
}

bool PhoneImport::ImportFrom(const std::string& device, int baud, bool sim, bool phone)
{
    const bool imported = Settle(ImportSteps(device, baud, sim, phone));
    // The line is free again for the modem route and other programs.
    m_port.Close();
    return imported;
}

int PhoneImport::ReadEntries()
{
    return Settle(ReadEntriesSteps());
}

bool PhoneImport::Command(const std::string& command)
{
    // Kept for NextLine, which drops a line equal to it as the phone's echo.
    m_lastCommand = command;
    return !IsCancelled() && m_port.SendCommand(command);
}

// Polls like SerialPort's quick read, one poll at a time so that a cancel is seen between polls.
bool PhoneImport::ReadQuickReply(std::string& reply)
{
    reply.clear();
    for (int polls = 1; !IsCancelled(); ++polls) {
        std::string piece;
        const bool hadData = m_port.ReadReply(piece, false);
        reply += piece;
        // At least quickPolls polls are made, then reading goes on until one brings nothing: with
        // a limit of 3 and data at polls 3 and 4, the loop ends at an empty poll 5.
        if (!hadData && polls >= m_settings.quickPolls)
            break;
    }
    return !reply.empty();
}

PhoneImport::Next PhoneImport::NextLine(std::string& line, std::chrono::milliseconds silence)
{
    // The steady clock keeps the wait right when the system time is changed.
    auto deadline = Clock::now() + silence;
    for (;;) {
        if (IsCancelled())
            return Next::Cancelled;
        if (m_port.ReadLine(line)) {
            // An echoed command arrives as "AT...\r" before the reply's own line end.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            while (!line.empty() && (line.front() == '\r' || line.front() == '\n'))
                line.erase(0, 1);
            if (!line.empty() && line != m_lastCommand && !IsUnsolicited(line))
                return Next::Line;
            // A skipped line still shows that the phone is alive, so the silence is measured
            // afresh from it.
            deadline = Clock::now() + silence;
            continue;
        }
        if (Clock::now() >= deadline)
            return Next::Silence;
        std::this_thread::sleep_for(m_settings.pollPause);
    }
}

// Gathers lines up to the final OK or error line, which is not added itself. They are joined
// without a separator, "AB" and "CD" becoming "ABCD". What came before an error or a silence stays
// in the text.
PhoneImport::End PhoneImport::ReadReply(std::string& text, std::chrono::milliseconds silence)
{
    text.clear();
    std::string line;
    for (;;) {
        switch (NextLine(line, silence)) {
        case Next::Cancelled:
            return End::Cancelled;
        case Next::Silence:
            return End::Silence;
        case Next::Line:
            break;
        }
        if (line == "OK")
            return End::Ok;
        if (IsErrorLine(line))
            return End::Error;
        text += line;
    }
}

// Sends a query and gives its answer without the final line; false when the phone refused it.
bool PhoneImport::ReadInfo(const std::string& command, std::string& text)
{
    if (!Command(command))
        return false;
    // Only an error line counts as a refusal here: silence passes with the text received so far,
    // and a cancel is left for the caller to notice.
    return ReadReply(text, m_settings.replySilence) != End::Error;
}

bool PhoneImport::ProbeSteps(const std::string& device, int& baud)
{
    const int opened = m_port.Open(device, baudRates[0]);
    if (opened == -4) {
        Log(m_port.BusyText(device) + "\r\n");
        return false;
    }
    if (opened == -1) {
        Log(m_port.LastError() == EACCES ? Text(NoPermission, {device}) : Text(CannotOpen, {device}));
        return false;
    }
    if (opened == -2 || opened == -3) {
        Log(Text(opened == -2 ? CannotReadSettings : CannotSetSettings));
        return false;
    }
    Log(Text(PortOpened, {device}));
    bool answered = false;
    for (int rate : baudRates) {
        if (IsCancelled())
            return false;
        Log(Text(TryingBaud, {std::to_string(rate)}));
        if (rate != baudRates[0] && !m_port.SetBaudRate(rate))
            return false;
        if (!Command("ATE0"))
            return false;
        std::string reply;
        ReadQuickReply(reply);
        reply = WithoutLineEnds(reply);
        if (IsCancelled())
            return false;
        if (reply.empty()) {
            Log(Text(NoAnswer, {std::to_string(rate)}));
        } else if (ContainsOk(reply)) {
            baud = rate;
            answered = true;
            break;
        } else {
            Log(Text(UnknownAnswer, {reply}));
        }
    }
    if (!answered)
        return false;
    Log(Text(Connected, {device}));
    std::string text;
    if (!ReadInfo("AT+CGMI", text)) {
        Log(Text(NotAPhone));
        return false;
    }
    Log(Text(Maker, {text}));
    if (!ReadInfo("AT+CGMM", text)) {
        Log(Text(UnexpectedError, {"0"}));
        return false;
    }
    Log(Text(Model, {text}));
    return !IsCancelled();
}

// Has to run before entries are read, as AddEntry converts names with m_characterSet. If the query
// is refused the kind is Unknown, and the form of the name itself decides.
void PhoneImport::AskCharacterSet()
{
    std::string text;
    m_characterSet = ReadInfo("AT+CSCS?", text) ? PhoneCharacterSet::FromReply(text) : PhoneCharacterSet();
}

bool PhoneImport::FindAndImport(const std::vector<std::string>& devices, bool sim, bool phone)
{
    Log(Text(Searching));
    for (const std::string& device : devices) {
        if (IsCancelled())
            return false;
        int baud = 0;
        // The first device that passes the probe settles the search: if its import fails, the
        // remaining ones are not tried.
        if (Probe(device, baud))
            return ImportFrom(device, baud, sim, phone);
    }
    Log("\r\n");
    Log(Text(NoPhoneFound));
    return false;
}

bool PhoneImport::ImportSteps(const std::string& device, int baud, bool sim, bool phone)
{
    if (IsCancelled())
        return false;
    if (const int opened = m_port.Open(device, baud); opened != 0) {
        // Taken by someone else between the probe and the import.
        Log(opened == -4 ? m_port.BusyText(device) + "\r\n" : Text(UnexpectedError, {"1"}));
        return false;
    }
    m_contacts.clear();
    if (sim || phone)
        AskCharacterSet();
    struct Storage
    {
        bool chosen;
        const char* command;
        TextId counted;
        TextId countedOne;
        TextId failed;
        bool blankLineFirst;
    };
    const Storage storages[] = {
        {sim, "AT+CPBS=\"SM\"", SimCount, SimCountOne, SimFailed, true},
        {phone, "AT+CPBS=\"ME\"", PhoneCount, PhoneCountOne, PhoneFailed, false},
    };
    int total = 0;
    for (const Storage& storage : storages) {
        if (!storage.chosen)
            continue;
        std::string text;
        const bool selected =
            Command(storage.command) && ReadReply(text, m_settings.replySilence) == End::Ok && text.empty();
        if (IsCancelled())
            return false;
        if (!selected) {
            Log(Text(storage.failed));
            continue;
        }
        const int count = ReadEntriesSteps();
        if (IsCancelled())
            return false;
        total += count;
        if (storage.blankLineFirst)
            Log("\r\n");
        Log(CountText(storage.counted, storage.countedOne, count));
    }
    Log("\r\n");
    if (total > 0) {
        Log(CountText(TotalCount, TotalCountOne, total));
        return true;
    }
    Log(Text(NothingImported));
    return false;
}

int PhoneImport::ReadEntriesSteps()
{
    std::string text;
    if (!Command("AT+CPBR=?"))
        return 0;
    // How the reply ended is not looked at: a refusal or silence that brought no range fails the
    // test on the text below.
    ReadReply(text, m_settings.replySilence);
    const std::string head = "+CPBR: (";
    const size_t close = text.find(')');
    if (!text.starts_with(head) || close == std::string::npos) {
        Log(Text(UnexpectedError, {"2"}));
        return 0;
    }
    // From "+CPBR: (1-250),40,14" this takes "1-250" and makes it "1,250", so that AT+CPBR=1,250
    // lists the whole range.
    std::string range = text.substr(head.size(), close - head.size());
    std::replace(range.begin(), range.end(), '-', ',');
    if (!Command("AT+CPBR=" + range))
        return 0;
    int count = 0;
    int unrecognised = 0;
    const auto reportUnrecognised = [&] {
        if (unrecognised > 0)
            Log(CountText(Unrecognised, UnrecognisedOne, unrecognised));
    };
    std::string line;
    for (;;) {
        // The silence limit applies to each line anew, so a long list is not cut short while lines
        // keep coming.
        const Next next = NextLine(line, m_settings.listSilence);
        if (next == Next::Cancelled)
            return 0;
        // A phone that stops before the final line makes the storage count as 0.
        if (next == Next::Silence) {
            reportUnrecognised();
            Log(Text(GivingUp));
            return 0;
        }
        // An error line ends the list just as OK does, and the entries counted before it stand.
        if (line == "OK" || IsErrorLine(line)) {
            reportUnrecognised();
            return count;
        }
        if (AddEntry(line))
            ++count;
        else
            ++unrecognised;
    }
}

// False for a line that is not an entry or whose number cannot be parsed; ReadEntriesSteps then
// counts it as unrecognised and goes on with the next.
bool PhoneImport::AddEntry(const std::string& line)
{
    std::string number;
    std::string name;
    int type = 0;
    if (!ParseEntry(line, number, type, name))
        return false;
    // A national number without its leading zero is an Italian mobile number.
    if (type != internationalType && !number.starts_with('0'))
        number = MobileNumber::AsItalian(number);
    Contact contact;
    if (!contact.ParseNumber(number))
        return false;
    contact.nome = m_characterSet.NameText(name);
    Log(contact.nome + ": " + contact.GetFullNumber() + "\r\n");
    m_contacts.push_back(std::move(contact));
    return true;
}

} // namespace quillon
