/*
 * Checks the texts and pictures that QueueItemText derives from one SmsRecord. The two text tests
 * start from the record built by record() and edit its fields step by step, so each expectation
 * rests on the edits above it. The picture tests go by line index or by a table of state, time and
 * list.
 */
#include "queue/QueueItemText.h"

#include "message/SmsRecord.h"

#include "RomeTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillon {
namespace {

// The recipient has a number but no nome, so the tests begin from the number form.
SmsRecord record()
{
    SmsRecord sms;
    sms.recipient.intpref = "39";
    sms.recipient.oppref = "347";
    sms.recipient.numero = "1234567";
    sms.sender.nome = "Mario";
    sms.header = "Avviso: ";
    sms.text = "Ci vediamo alle 8";
    sms.signature = " -- Mario";
    sms.time = test::romeTime(2024, 5, 2, 20, 15);
    sms.dueTime = sms.time;
    return sms;
}

TEST(QueueItemText, ItemTextIsTheShortTextOfANamedRecipientElseItsNumber)
{
    SmsRecord sms = record();
    EXPECT_EQ(QueueItemText::ItemText(sms), "+39-347-1234567");
    // A surname or a description alone does not make a name.
    sms.recipient.cognome = "Rossi";
    sms.recipient.descrizione = "ufficio";
    EXPECT_EQ(QueueItemText::ItemText(sms), "+39-347-1234567");
    sms.recipient.nome = "Anna";
    EXPECT_EQ(QueueItemText::ItemText(sms), "Anna Rossi (ufficio)");
    sms.recipient.cognome.clear();
    EXPECT_EQ(QueueItemText::ItemText(sms), "Anna (ufficio)");
    // Empty prefixes keep their dashes.
    sms.recipient.nome.clear();
    sms.recipient.intpref.clear();
    EXPECT_EQ(QueueItemText::ItemText(sms), "+-347-1234567");
}

TEST(QueueItemText, SixDetailLinesInOrderWithTheirStandIns)
{
    SmsRecord sms = record();
    const auto lines = QueueItemText::DetailLines(sms);
    EXPECT_EQ(lines[0], "20:15 02-05-2024"); // local time (summer time in Rome)
    EXPECT_EQ(lines[1], "+39-347-1234567");
    EXPECT_EQ(lines[2], "Mario");
    EXPECT_EQ(lines[3], "Avviso: ");
    EXPECT_EQ(lines[4], "Ci vediamo alle 8");
    EXPECT_EQ(lines[5], " -- Mario");

    // Without a time, header or signature; a winter time; Windows-1252 bytes pass untouched.
    sms.time = 0;
    sms.header.clear();
    sms.signature.clear();
    sms.sender.nome.clear();
    // A lone E8 byte is not valid UTF-8, so a conversion on the way would show up in bare[4]; the
    // line break must survive too.
    sms.text = "Caff\xE8 alle 10\r\nciao";
    const auto bare = QueueItemText::DetailLines(sms);
    EXPECT_EQ(bare[0], "Invia appena possibile");
    EXPECT_EQ(bare[2], "");
    EXPECT_EQ(bare[3], "> Nessuna intestazione <");
    EXPECT_EQ(bare[4], "Caff\xE8 alle 10\r\nciao");
    EXPECT_EQ(bare[5], "> Nessuna firma <");
    // Hour 9 and minute 5 also check the zero padding.
    sms.time = test::romeTime(2023, 12, 31, 9, 5);
    EXPECT_EQ(QueueItemText::DetailLines(sms)[0], "09:05 31-12-2023");
}

TEST(QueueItemText, DetailPicturesAreClockPhoneAndLetterM)
{
    EXPECT_EQ(QueueItemText::DetailPicture(0), QueuePicture::TimeLine);
    EXPECT_EQ(QueueItemText::DetailPicture(1), QueuePicture::NumberLine);
    EXPECT_EQ(QueueItemText::DetailPicture(2), QueuePicture::SenderLine);
    for (int line : {3, 4, 5})
        EXPECT_EQ(QueueItemText::DetailPicture(line), std::nullopt) << line;
}

TEST(QueueItemText, PictureFollowsStateTimeAndList)
{
    struct Case
    {
        // A raw number, so the table can also hold 77, which must fall back to the Disabled
        // picture.
        uint8_t state;
        int32_t time;
        SmsQueue::List list;
        QueuePicture picture;
    };
    // Sent appears twice because the list decides: Disabled in the queue, Sent in the archive. For
    // Waiting, a zero or non-zero time picks between two pictures.
    const Case cases[] = {
        {SmsRecord::Waiting, 0, SmsQueue::List::Queue, QueuePicture::Waiting},
        {SmsRecord::Waiting, 1700000000, SmsQueue::List::Queue, QueuePicture::WaitingWithTime},
        {SmsRecord::Disabled, 1700000000, SmsQueue::List::Queue, QueuePicture::Disabled},
        // A failure of an earlier run shows as the empty box.
        {SmsRecord::Failed, 1700000000, SmsQueue::List::Queue, QueuePicture::Disabled},
        {SmsRecord::Sending, 0, SmsQueue::List::Queue, QueuePicture::Sending},
        {SmsRecord::Sent, 0, SmsQueue::List::Queue, QueuePicture::Disabled},
        {77, 0, SmsQueue::List::Queue, QueuePicture::Disabled},
        {SmsRecord::Sent, 1700000000, SmsQueue::List::Archive, QueuePicture::Sent},
    };
    for (const Case& c : cases) {
        SmsRecord sms = record();
        sms.state = c.state;
        sms.time = c.time;
        // The casts to int keep the failure message readable, as a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(QueueItemText::PictureFor(sms, c.list), c.picture)
            << int(c.state) << " " << c.time << " " << int(c.list);
    }
}

} // namespace
} // namespace quillon
