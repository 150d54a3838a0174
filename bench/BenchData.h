#pragma once

// What several benchmarks make alike: a temporary folder and a typical archived message.

#include "message/SmsRecord.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillon::bench {

// A fresh folder under base (the system's temporary folder when null), removed with its content.
class Folder
{
public:
    explicit Folder(const char* base = nullptr)
    {
        const std::filesystem::path parent =
            base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::string tmpl = (parent / "quillon-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A message as the compose page builds it: a named recipient, a text of one or two SMS, a signature;
// message i was sent i seconds after firstTime.
inline SmsRecord typicalSms(int i, int32_t firstTime = 1700000000)
{
    SmsRecord s;
    s.recipient.nome = "Contatto " + std::to_string(i);
    s.recipient.cognome = "Cognome";
    s.recipient.descrizione = "ufficio";
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = std::to_string(1000000 + i % 9000000);
    s.sender.nome = "Mario Rossi";
    s.sender.oppref = "333";
    s.sender.numero = "7654321";
    s.text = "Ciao, ricordati della riunione di domani alle 9:30 nella sala grande al secondo piano. "
             "Porta i documenti del progetto, grazie!";
    s.signature = "Mario";
    s.login = "mario.rossi";
    s.time = firstTime + i;
    s.dueTime = s.time;
    return s;
}

} // namespace quillon::bench
