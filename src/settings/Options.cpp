#include "settings/Options.h"

#include "common/IniFile.h"

#include <climits>

namespace quillon {

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kDecoration = "Decoration";
constexpr const char* kStrip = "DEDEravu";
constexpr const char* kConnection = "Connection";
constexpr const char* kDefaults = "Defaults";
constexpr const char* kStats = "Stats";

constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kBlue = 0x00FF0000;

std::string quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

// A colour is stored as its four bytes, lowest first.
bool readColour(const std::string& text, const char* key, uint32_t& colour)
{
    std::vector<uint8_t> bytes;
    if (!IniFile::StructFrom(text, kDecoration, key, bytes, 4))
        return false;
    colour =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

void writeColour(std::string& text, const char* key, uint32_t colour)
{
    const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                              uint8_t(colour >> 24)};
    IniFile::SetStruct(text, kDecoration, key, bytes, sizeof bytes);
}

} // namespace

void Options::ResetDefaults()
{
    breakOnSpace = true;
    differentColors = true;
    cutStartingSpaces = true;
    timeout = 600;
    autoDisconnect = false;
    useTimer = true;
    noBeep = false;
    debugLevel = 0;
    autoClose = false;
    howMany = 0;
    checkForNewVersion = true;
    askForDelete = true;
    clearText = false;
    sendCopyToSender = false;
    sendJustConnected = false;
    lastVersionCheck = 0;
    playMode = 1;
    windowState = 0;
    lastNews = "010601";
    defaultMessage.provider = "Marrowby";
    defaultMessage.breakOnSpace = true;
    defaultMessage.cutStartingSpaces = true;
    filePath = "./options";
}

void Options::SetFilePath(const std::string& path)
{
    filePath = path;
}

void Options::LoadAll()
{
    std::string text;
    m_offLimits =
        IniFile(filePath).ReadText(text) ? UnreadableFile() : UnreadableFile::AfterFailedRead(filePath);
    auto number = [&](const char* section, const char* key, int def) {
        return IniFile::IntFrom(text, section, key, def);
    };
    auto flag = [&](const char* section, const char* key, int def) { return number(section, key, def) != 0; };
    // String settings change only when the file holds a non-empty value.
    auto assign = [&](std::string& field, const char* section, const char* key, const char* def = "") {
        std::string value = IniFile::StringFrom(text, section, key, def);
        if (!value.empty())
            field = std::move(value);
    };

    sendCopyToSender = flag(kGeneral, "SendCopyToSender", 0);
    clearText = flag(kGeneral, "ClearText", 0);
    breakOnSpace = flag(kGeneral, "BreakOnSpace", 1);
    differentColors = flag(kGeneral, "DifferentColors", 1);
    cutStartingSpaces = flag(kGeneral, "CutStartingSpaces", 1);
    autoDisconnect = flag(kGeneral, "AutoDisconnect", 0);
    useTimer = flag(kGeneral, "UseTimer", 1);
    noBeep = flag(kGeneral, "NoBeep", 0);
    debugLevel = number(kGeneral, "DebugLevel", 0);
    sendJustConnected = flag(kGeneral, "SendJustConnected", 1);
    autoClose = flag(kGeneral, "AutoClose", 0);
    checkForNewVersion = flag(kGeneral, "CheckForNewVersion", 1);
    askForDelete = flag(kGeneral, "AskForDelete", 1);
    savePassword = flag(kGeneral, "SavePassword", 1);
    showPaymentProviders = true;
    allowSplitting = flag(kGeneral, "AllowSplitting", 0);
    playMode = number(kGeneral, "PlayMode", 1);

    alwaysOnTop = flag(kStrip, "AlwaysOnTop", 1);
    autoHide = flag(kStrip, "AutoHide", 0);
    showStrip = flag(kStrip, "ShowStrip", 0);
    defPos = number(kStrip, "DefPos", 1);

    useDefault = flag(kConnection, "UseDefault", 1);
    useProxy = number(kConnection, "UseProxy", 0);
    useSMTP = flag(kConnection, "UseSMTP", 1);

    SmsRecord& m = defaultMessage;
    assign(m.provider, kDefaults, "provider");
    assign(m.recipient.nome, kDefaults, "predef_nome");
    assign(m.recipient.intpref, kDefaults, "predef_intpref");
    assign(m.recipient.oppref, kDefaults, "predef_oppref");
    assign(m.recipient.numero, kDefaults, "predef_numero");
    assign(m.sender.nome, kDefaults, "mittente_nome");
    assign(m.sender.intpref, kDefaults, "mittente_intpref", "39");
    assign(m.sender.oppref, kDefaults, "mittente_oppref");
    assign(m.sender.numero, kDefaults, "mittente_numero");
    assign(m.signature, kDefaults, "firma");
    assign(m.header, kDefaults, "argomento");
    m.breakOnSpace = breakOnSpace;
    m.cutStartingSpaces = cutStartingSpaces;
    timeout = number(kDefaults, "timeout", 600);

    proxyPort = number(kConnection, "ProxyPort", 8080);
    assign(proxyAddress, kConnection, "ProxyAddress");

    howMany = number(kStats, "howmany", 0);
    assign(lastNews, kStats, "LastNews", lastNews.c_str());
    lastVersionCheck = number(kStats, "LastVersionCheck", 0);

    if (!readColour(text, "Color1", color1))
        color1 = kBlack;
    if (!readColour(text, "Color2", color2))
        color2 = kBlue;
}

bool Options::SaveAll()
{
    if (m_offLimits.IsSet())
        return false;
    return IniFile(filePath).Update([&](std::string& text) {
        auto setFlag = [&](const char* section, const char* key, bool value) {
            IniFile::SetInt(text, section, key, value ? 1 : 0);
        };
        auto setNumber = [&](const char* section, const char* key, int value) {
            IniFile::SetInt(text, section, key, value);
        };
        auto setString = [&](const char* section, const char* key, const std::string& value) {
            IniFile::SetString(text, section, key, value);
        };

        setFlag(kGeneral, "SendCopyToSender", sendCopyToSender);
        setFlag(kGeneral, "ClearText", clearText);
        setFlag(kGeneral, "BreakOnSpace", breakOnSpace);
        setFlag(kGeneral, "DifferentColors", differentColors);
        setFlag(kGeneral, "CutStartingSpaces", cutStartingSpaces);
        setFlag(kGeneral, "AutoDisconnect", autoDisconnect);
        setFlag(kGeneral, "UseTimer", useTimer);
        setFlag(kGeneral, "NoBeep", noBeep);
        setNumber(kGeneral, "DebugLevel", debugLevel);
        setFlag(kGeneral, "SendJustConnected", sendJustConnected);
        setFlag(kGeneral, "AutoClose", autoClose);
        setFlag(kGeneral, "CheckForNewVersion", checkForNewVersion);
        setFlag(kGeneral, "AskForDelete", askForDelete);
        setFlag(kGeneral, "SavePassword", savePassword);
        setFlag(kGeneral, "ShowPaymentProviders", showPaymentProviders);
        setFlag(kGeneral, "AllowSplitting", allowSplitting);
        setNumber(kGeneral, "PlayMode", playMode);

        writeColour(text, "Color1", color1);
        writeColour(text, "Color2", color2);

        setFlag(kStrip, "AlwaysOnTop", alwaysOnTop);
        setFlag(kStrip, "AutoHide", autoHide);
        setFlag(kStrip, "ShowStrip", showStrip);
        setNumber(kStrip, "DefPos", defPos);

        setFlag(kConnection, "UseDefault", useDefault);
        setNumber(kConnection, "UseProxy", useProxy);
        setFlag(kConnection, "UseSMTP", useSMTP);

        // Quoted values keep their leading and trailing spaces when read back.
        const SmsRecord& m = defaultMessage;
        setString(kDefaults, "provider", quoted(m.provider));
        setString(kDefaults, "predef_nome", quoted(m.recipient.nome));
        setString(kDefaults, "predef_intpref", m.recipient.intpref);
        setString(kDefaults, "predef_oppref", m.recipient.oppref);
        setString(kDefaults, "predef_numero", m.recipient.numero);
        setString(kDefaults, "mittente_nome", quoted(m.sender.nome));
        setString(kDefaults, "mittente_intpref", m.sender.intpref);
        setString(kDefaults, "mittente_oppref", m.sender.oppref);
        setString(kDefaults, "mittente_numero", m.sender.numero);
        setString(kDefaults, "firma", quoted(m.signature));
        setString(kDefaults, "argomento", quoted(m.header));
        setNumber(kDefaults, "timeout", timeout);

        setNumber(kConnection, "ProxyPort", proxyPort);
        setString(kConnection, "ProxyAddress", proxyAddress);

        setNumber(kStats, "howmany", howMany);
    });
}

void Options::SaveSentCount()
{
    if (m_offLimits.IsSet())
        return;
    IniFile(filePath).WriteInt(kStats, "HowMany", howMany);
}

void Options::SaveNewsState()
{
    if (m_offLimits.IsSet())
        return;
    IniFile(filePath).Update([&](std::string& text) {
        IniFile::SetString(text, kStats, "LastNews", lastNews);
        IniFile::SetInt(text, kStats, "LastVersionCheck", lastVersionCheck);
    });
}

void Options::SaveStripEdge()
{
    if (m_offLimits.IsSet())
        return;
    IniFile(filePath).Update([&](std::string& text) { IniFile::SetInt(text, kStrip, "DefPos", defPos); });
}

bool Options::LoadWindowPlacement(int& state, int& width, int& height) const
{
    std::string text;
    IniFile(filePath).ReadText(text);
    const int x = IniFile::IntFrom(text, kGeneral, "WindowXSize", INT_MIN);
    const int y = IniFile::IntFrom(text, kGeneral, "WindowYSize", INT_MIN);
    if (x == INT_MIN || y == INT_MIN)
        return false;
    width = x;
    height = y;
    state = IniFile::IntFrom(text, kGeneral, "WindowState", 1) & 3;
    return true;
}

void Options::SaveWindowPlacement(int state, int width, int height)
{
    if (m_offLimits.IsSet())
        return;
    IniFile(filePath).Update([&](std::string& text) {
        IniFile::SetInt(text, kGeneral, "WindowXSize", width);
        IniFile::SetInt(text, kGeneral, "WindowYSize", height);
        IniFile::SetInt(text, kGeneral, "WindowState", state);
    });
}

} // namespace quillon
