#include "shell/options/OptionsForm.h"

#include "message/SmsRecord.h"
#include "settings/Options.h"

#include <charconv>

namespace quillon {

OptionsForm OptionsForm::From(const Options& o)
{
    OptionsForm f;
    const SmsRecord& d = o.defaultMessage;
    f.senderName = d.sender.nome;
    f.senderIntPref = d.sender.intpref;
    f.senderOpPref = d.sender.oppref;
    f.senderNumber = d.sender.numero;

    f.allowSplitting = o.allowSplitting;
    f.breakOnSpace = o.breakOnSpace;
    f.cutStartingSpaces = o.cutStartingSpaces;
    f.differentColors = o.differentColors;
    f.color1 = o.color1;
    f.color2 = o.color2;
    f.clearText = o.clearText;
    f.sendCopyToSender = o.sendCopyToSender;

    f.autoClose = o.autoClose;
    f.checkForNewVersion = o.checkForNewVersion;
    f.askForDelete = o.askForDelete;
    f.savePassword = o.savePassword;

    f.showStrip = o.showStrip;
    f.autoHide = o.autoHide;
    f.alwaysOnTop = o.alwaysOnTop;
    f.defPos = o.defPos;

    f.header = d.header;
    f.signature = d.signature;
    f.provider = d.provider;

    f.useTimer = o.useTimer;
    f.sendJustConnected = o.sendJustConnected;
    f.noBeep = o.noBeep;
    f.autoDisconnect = o.autoDisconnect;
    f.timeout = o.timeout;
    f.debugLevel = o.debugLevel;

    f.useDefault = o.useDefault;
    f.useProxy = o.useProxy;
    f.proxyAddress = o.proxyAddress;
    f.proxyPort = o.proxyPort;

    f.playMode = o.playMode;
    return f;
}

void OptionsForm::ApplyTo(Options& o, SmsRecord& templateMessage,
                          const std::function<bool()>& dialUpAvailable) const
{
    SmsRecord& d = o.defaultMessage;
    for (Contact* sender : {&d.sender, &templateMessage.sender}) {
        sender->nome = senderName;
        sender->intpref = senderIntPref;
        sender->oppref = senderOpPref;
        sender->numero = senderNumber;
    }
    o.cutStartingSpaces = cutStartingSpaces;
    o.differentColors = differentColors;
    o.clearText = clearText;
    o.sendCopyToSender = sendCopyToSender;
    o.color1 = color1;
    o.color2 = color2;
    o.breakOnSpace = breakOnSpace;
    o.allowSplitting = allowSplitting;
    templateMessage.breakOnSpace = breakOnSpace;
    templateMessage.cutStartingSpaces = cutStartingSpaces;

    o.autoDisconnect = autoDisconnect && (!dialUpAvailable || dialUpAvailable());
    o.useTimer = useTimer;
    o.timeout = timeout;
    o.noBeep = noBeep;
    o.debugLevel = debugLevel;
    o.sendJustConnected = sendJustConnected;
    o.autoClose = autoClose;
    o.checkForNewVersion = checkForNewVersion;
    o.askForDelete = askForDelete;
    o.savePassword = savePassword;
    o.alwaysOnTop = alwaysOnTop;
    o.autoHide = autoHide;
    o.showStrip = showStrip;
    o.defPos = defPos;
    // The message being written takes a default that changed at once; a default left as it was leaves
    // what the user made of the message alone.
    if (signature != d.signature)
        templateMessage.signature = signature;
    if (header != d.header)
        templateMessage.header = header;
    d.signature = signature;
    d.header = header;
    d.provider = provider;

    if (defaultRecipient) {
        if (!defaultRecipient->IsSameContact(d.recipient))
            templateMessage.recipient = *defaultRecipient;
        d.recipient = *defaultRecipient;
    } else {
        d.recipient.Clear();
    }

    o.proxyAddress = proxyAddress;
    o.useDefault = useDefault;
    o.useProxy = useProxy;
    o.proxyPort = proxyPort;
    o.playMode = playMode;
}

int OptionsForm::SenderNameLimit(const std::string& name)
{
    if (name.empty() || name.front() != '+')
        return 11;
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 11;
    }
    return 13;
}

std::string OptionsForm::FitSenderName(const std::string& name)
{
    const size_t limit = static_cast<size_t>(SenderNameLimit(name));
    return name.size() > limit ? name.substr(0, limit) : name;
}

int OptionsForm::DebugLevelOf(bool debug, bool detailed)
{
    if (detailed)
        return 2;
    return debug ? 1 : 0;
}

std::optional<int> OptionsForm::WholeNumber(const std::string& text)
{
    // Spaces around the number are allowed, as the field shows them; nothing else is.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

} // namespace quillon
