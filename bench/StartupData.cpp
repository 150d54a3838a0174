// Writes a long-time user's data folder for start-up measurements: an archive of sent messages
// ("sentSMS.dat"), an empty queue and a plain phonebook ("Rubrica.qlx").
//   bench_startup_data FOLDER [ARCHIVED [CONTACTS]]   (100,000 each by default)
#include "common/MessageBox.h"
#include "phonebook/PhoneBookFile.h"
#include "queue/SmsQueue.h"

#include "BenchData.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <random>
#include <string>

using namespace quillon;

namespace {

// Any box would be a fault here; answer without a console line.
class SilentBox : public MessageBox
{
public:
    Answer show(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }
};

using quillon::bench::randomContact;
using quillon::bench::randomWord;

// A message as the compose page builds it: a named recipient, a text of one or two SMS, a signature.
SmsRecord sentMessage(std::mt19937& random, int i)
{
    SmsRecord s;
    s.recipient.nome = randomWord(random, 4, 10);
    s.recipient.cognome = randomWord(random, 4, 12);
    s.recipient.intpref = "39";
    s.recipient.oppref = "3" + std::to_string(20 + random() % 70);
    s.recipient.numero = std::to_string(1000000 + random() % 9000000);
    s.sender.nome = "Mario Rossi";
    s.sender.oppref = "333";
    s.sender.numero = "7654321";
    s.text = "Ciao, ricordati della riunione di domani alle 9:30 nella sala grande al secondo piano. "
             "Porta i documenti del progetto, grazie!";
    s.signature = "Mario";
    s.login = "mario.rossi";
    // Ten years of messages, the oldest first.
    s.time = 1400000000 + i * 3000;
    s.dueTime = s.time;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ARCHIVED [CONTACTS]]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int archived = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int contacts = argc > 3 ? std::atoi(argv[3]) : 100000;
    SilentBox box;
    MessageBox::install(&box);

    std::mt19937 random(11);
    SmsQueue queue(folder);
    for (int i = 0; i < archived; ++i)
        queue.MoveToArchive(queue.Add(sentMessage(random, i)), 1400000000 + i * 3000);
    if (!queue.Save()) {
        std::fprintf(stderr, "cannot write the archive in %s\n", folder.c_str());
        return 1;
    }

    std::list<Contact> book;
    for (size_t i = 0; i < static_cast<size_t>(contacts); ++i)
        book.push_back(randomContact(random, i));
    if (PhoneBookFile::Write(folder + "/Rubrica.qlx", book, PhoneBookFile::Plain, {}) != PhoneBookFile::kOk) {
        std::fprintf(stderr, "cannot write the phonebook in %s\n", folder.c_str());
        return 1;
    }
    std::printf("%s: %d archived messages, %d contacts\n", folder.c_str(), archived, contacts);
    return 0;
}
