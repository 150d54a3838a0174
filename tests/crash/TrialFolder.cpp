#include "TrialFolder.h"

#include "common/Cp1252.h"
#include "common/UnreadableFile.h"
#include "delivery/modem/ModemRoute.h"
#include "queue/LoadReport.h"
#include "queue/SmsQueue.h"
#include "settings/Credentials.h"

#include "TempDir.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace quillon::test {

namespace fs = std::filesystem;

namespace {

constexpr int kFirstNumber = 5550000;
constexpr const char* kGatewayRoute = "Marrowby";
constexpr const char* kTextPrefix = "Prova di ripresa, messaggio ";

bool makeFolder(const std::string& path, mode_t mode, std::string& error)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    error = "cannot create " + path;
    return false;
}

} // namespace

TrialFolder::TrialFolder(std::string root, int gatewayPort, int messageCount, std::string modemDevice)
    : m_root(std::move(root)), m_gatewayPort(gatewayPort), m_messageCount(messageCount),
      m_modemDevice(std::move(modemDevice))
{
}

bool TrialFolder::create(std::string& error) const
{
    if (!makeFolder(dataFolder(), 0700, error) || !makeFolder(m_root + "/Icons", 0755, error) ||
        !makeFolder(runtimeFolder(), 0700, error) || !makeFolder(tempFolder(), 0700, error))
        return false;

    const std::string port = std::to_string(m_gatewayPort);
    writeAll(m_root + "/installation.ini", "[Installation]\r\nGatewayHost=127.0.0.1\r\nGatewayPort=" + port +
                                               "\r\nWebSiteHost=127.0.0.1\r\nWebSitePort=" + port + "\r\n");
    writeAll(m_root + "/users.ini", std::string("[") + kProfile + "]\r\ndatafolder=" + dataFolder() +
                                        "\r\nimagefile=" + m_root + "/Icons\r\n");
    // Send what is due at start-up, on a direct line, close when the run is over; no sound, no news
    // check, nothing that could put a question on the screen. The modem's SIM asks for no PIN.
    std::string modem;
    if (!m_modemDevice.empty())
        modem = std::string("[Defaults]\r\nprovider=\"") + ModemRoute::kName + "\"\r\n[" + ModemRoute::kName +
                "]\r\nDevice=" + m_modemDevice + "\r\nSpeed=115200\r\n";
    writeAll(dataFolder() + "/options.ini", "[General]\r\n"
                                            "UseTimer=1\r\n"
                                            "SendJustConnected=0\r\n"
                                            "AutoClose=" +
                                                std::string(m_keepOpen ? "0" : "1") +
                                                "\r\n"
                                                "AutoDisconnect=0\r\n"
                                                "CheckForNewVersion=0\r\n"
                                                "PlayMode=0\r\n"
                                                "DebugLevel=0\r\n"
                                                "SavePassword=1\r\n"
                                                "[DEDEravu]\r\n"
                                                "ShowStrip=" +
                                                std::string(m_strip ? "1" : "0") + "\r\n" +
                                                "AutoHide=" + std::string(m_autoHide ? "1" : "0") + "\r\n" +
                                                "[Connection]\r\n"
                                                "UseDefault=0\r\n"
                                                "UseProxy=0\r\n" +
                                                modem);

    if (!Credentials(dataFolder()).SaveCredentials(kGatewayRoute, kLogin, kPassword)) {
        error = "cannot store the gateway login";
        return false;
    }
    SmsQueue queue(dataFolder());
    for (int i = 0; i < m_messageCount; ++i)
        queue.Add(message(i));
    if (!queue.Save()) {
        error = "cannot write the queue";
        return false;
    }
    return true;
}

std::string TrialFolder::text(int index)
{
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index);
    return kTextPrefix + std::string(number);
}

SmsRecord TrialFolder::message(int index) const
{
    SmsRecord s;
    s.recipient.nome = "Destinatario";
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = std::to_string(kFirstNumber + index);
    s.sender.intpref = "39";
    s.sender.oppref = "333";
    s.sender.numero = "7654321";
    s.text = text(index);
    s.provider = m_modemDevice.empty() ? kGatewayRoute : ModemRoute::kName;
    // Due long ago and without a sending time: all go out in queue order as soon as the program is up.
    s.time = 0;
    s.dueTime = 1000000000;
    return s;
}

std::string TrialFolder::recipientField(int index)
{
    return "+39347" + std::to_string(kFirstNumber + index);
}

int TrialFolder::indexOfRecipient(const std::string& rcpt) const
{
    const std::string prefix = "+39347";
    if (rcpt.rfind(prefix, 0) != 0)
        return -1;
    try {
        const int index = std::stoi(rcpt.substr(prefix.size())) - kFirstNumber;
        return index >= 0 && index < m_messageCount && recipientField(index) == rcpt ? index : -1;
    } catch (...) {
        return -1;
    }
}

int TrialFolder::indexOfText(const std::string& utf8) const
{
    const std::string prefix = kTextPrefix;
    if (utf8.rfind(prefix, 0) != 0)
        return -1;
    try {
        const int index = std::stoi(utf8.substr(prefix.size()));
        return index >= 0 && index < m_messageCount && text(index) == utf8 ? index : -1;
    } catch (...) {
        return -1;
    }
}

int TrialFolder::indexOf(const SmsRecord& record) const
{
    return indexOfRecipient("+" + record.recipient.intpref + record.recipient.oppref +
                            record.recipient.numero);
}

StoreState TrialFolder::readStore(const std::string& copyFolder) const
{
    StoreState state;
    std::error_code ec;
    // Anything named after a data file and more, save the copies of a damaged file kept on purpose.
    static const char* const kDataFiles[] = {"codaSMS.dat", "sentSMS.dat", "Rubrica.qlx",
                                             "options.ini", "passwd.ini",  "templates.ini"};
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        for (const char* file : kDataFiles) {
            const std::string prefix = std::string(file) + ".";
            if (name.rfind(prefix, 0) == 0 && name.compare(prefix.size(), 10, "danneggiat") != 0)
                state.leftovers.push_back(name);
        }
    }
    fs::copy(dataFolder(), copyFolder, fs::copy_options::recursive, ec);
    if (ec) {
        state.boxes.push_back("cannot copy the data folder: " + ec.message());
        return state;
    }
    // Loading must have nothing to tell: everything its report holds is kept as a fault.
    SmsQueue queue(copyFolder);
    const LoadReport report = queue.Load();
    for (const UnreadableFile& file : report.Unreadable())
        state.boxes.push_back("unreadable: " + Cp1252::toUtf8(file.Path()) + " (" +
                              Cp1252::toUtf8(file.Reason()) + ")");
    for (const LoadReport::DamagedFile& file : report.Damaged())
        state.boxes.push_back("damaged: " + Cp1252::toUtf8(LoadReport::DamagedText(file)));
    if (report.ArchiveNotSent() > 0)
        state.boxes.push_back(std::to_string(report.ArchiveNotSent()) + " archive records not sent");
    if (!report.Rewrite().Ok())
        state.boxes.push_back("the start could not write a list anew");
    queue.ForEach(SmsQueue::List::Archive,
                  [&](SmsQueue::Position, const SmsRecord& sms) { state.archive.push_back(indexOf(sms)); });
    queue.ForEach(SmsQueue::List::Queue, [&](SmsQueue::Position pos, const SmsRecord& sms) {
        state.queue.push_back({indexOf(sms), sms.state, queue.Interrupted(pos)});
    });
    return state;
}

} // namespace quillon::test
