#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "message/SmsRecord.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon;

// Passing over a record must end exactly where reading it ends, give the same state and the password
// as stored, and fail wherever reading fails: the archive keeps what it passes over without reading it.
TEST(SmsRecordPeek, EndsWhereReadEndsAndFailsWhereReadFails)
{
    SmsRecord full;
    full.recipient.nome = "Anna";
    full.recipient.cognome = "Rossi";
    full.recipient.email = "anna@example.it";
    full.recipient.dataNascita = OleDate::fromParts(1980, 5, 2);
    full.sender.nome = "Mario";
    full.header = "<subsms>/<nofsms> ";
    full.text = std::string(700, 'x');
    full.signature = "-- Mario";
    full.login = "mario";
    full.password = "sealed-or-not";
    full.state = SmsRecord::Sent;
    SmsRecord empty;
    empty.state = SmsRecord::Waiting;

    for (const SmsRecord* record : {&full, &empty}) {
        ArchiveWriter w;
        record->Write(w);
        const std::string bytes = w.bytes() + "tail";
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            const std::string_view data = std::string_view(bytes).substr(0, cut);
            ArchiveReader byPeek(data), byRead(data);
            uint8_t state = 99;
            std::string_view password;
            const bool peeked = SmsRecord::Peek(byPeek, state, password);
            SmsRecord read;
            const bool whole = read.Read(byRead);
            ASSERT_EQ(peeked, whole) << "cut at " << cut;
            if (!whole)
                continue;
            EXPECT_EQ(byPeek.position(), byRead.position());
            EXPECT_EQ(state, read.state);
            EXPECT_EQ(password, read.password);
        }
    }
}
