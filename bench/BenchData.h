#pragma once

// What several benchmarks make alike: a temporary folder and a typical archived message.

#include "common/OleDate.h"
#include "contact/Contact.h"
#include "message/SmsRecord.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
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

// A word of lowercase letters, minLength to maxLength long.
inline std::string randomWord(std::mt19937& random, size_t minLength, size_t maxLength)
{
    std::string w(minLength + random() % (maxLength - minLength + 1), 'a');
    for (char& c : w)
        c = static_cast<char>('a' + random() % 26);
    return w;
}

// A contact as people keep them: every third with a description, every other with an email address,
// every fourth with a birthday.
inline Contact randomContact(std::mt19937& random, size_t i)
{
    Contact c;
    c.nome = randomWord(random, 4, 10);
    c.cognome = randomWord(random, 4, 12);
    c.descrizione = i % 3 ? std::string() : randomWord(random, 4, 12);
    c.oppref = "3" + std::to_string(20 + random() % 70);
    c.numero = std::to_string(1000000 + random() % 9000000);
    c.email = i % 2 ? std::string() : c.nome + "@" + randomWord(random, 5, 10) + ".it";
    if (i % 4 == 0)
        c.dataNascita =
            OleDate::fromParts(1950 + static_cast<int>(random() % 60), 1 + random() % 12, 1 + random() % 28);
    return c;
}

} // namespace quillon::bench
