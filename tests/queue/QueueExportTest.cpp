/*
 * Compares the plain text export of queued messages, byte for byte, with a literal. Two sample
 * records, one sent and one waiting, go through QueueExport::Text() in one call and then through
 * AppendMessage() and Finish(), and both ways must give the same string.
 */
#include "RomeTime.h"

#include "queue/QueueExport.h"

#include <gtest/gtest.h>

using namespace quillon;
using quillon::test::romeTime;

namespace {

const std::string kStars = "****************************************************";

// Header and signature are filled in to prove that they stay out of a sent message's text. The
// description appears in brackets after the name, and the three number parts are joined as
// +39-347-1234567.
SmsRecord sentToMario()
{
    SmsRecord s;
    s.recipient.nome = "Mario";
    s.recipient.descrizione = "ufficio";
    s.recipient.intpref = "39";
    s.recipient.oppref = "347";
    s.recipient.numero = "1234567";
    s.provider = "Marrowby";
    s.header = "never shown for a sent message";
    s.signature = "never shown";
    s.text = "Ciao";
    s.time = s.dueTime = romeTime(2001, 3, 5, 14, 30);
    s.state = SmsRecord::Sent;
    return s;
}

// Has no description, so no brackets follow the name, and its header does get a line because it is
// still waiting.
SmsRecord waitingForLucia()
{
    SmsRecord s;
    s.recipient.nome = "Lucia";
    s.recipient.intpref = "39";
    s.recipient.oppref = "333";
    s.recipient.numero = "7654321";
    s.header = "Da Mario";
    s.text = "A domani\nalle \xE8 otto"; // a line end and a Windows-1252 letter pass as they are
    // Single digits are padded: 9 and 5 come out as 09:05.
    s.time = s.dueTime = romeTime(2024, 12, 31, 9, 5);
    s.state = SmsRecord::Waiting;
    return s;
}

TEST(QueueExportTest, TwoMessagesBetweenLinesOfAsterisks)
{
    EXPECT_EQ(kStars.size(), 52u);
    // Each message opens with a row of asterisks and ends with a blank line; the closing row has
    // no line end after it.
    const std::string expected = kStars + "\n" +
                                 "Messaggio spedito il 05/03/01 alle 14:30\n"
                                 "Destinatario: Mario (ufficio) al numero +39-347-1234567\n"
                                 "Provider utilizzato: Marrowby\n"
                                 "Testo del messaggio:\n"
                                 "Ciao\n"
                                 "\n" +
                                 kStars + "\n" +
                                 "Messaggio non ancora spedito: data/ora prevista: 31/12/24 alle 09:05\n"
                                 "Destinatario: Lucia al numero +39-333-7654321\n"
                                 "Provider da utilizzare: Marrowby\n"
                                 "Intestazione del messaggio: Da Mario\n"
                                 "Testo del messaggio:\n"
                                 "A domani\nalle \xE8 otto\n"
                                 "\n" +
                                 kStars;
    EXPECT_EQ(QueueExport::Text({sentToMario(), waitingForLucia()}), expected);

    // Built piece by piece, as the export does while it walks the tree, the bytes are the same.
    std::string pieces;
    QueueExport::AppendMessage(pieces, sentToMario());
    QueueExport::AppendMessage(pieces, waitingForLucia());
    // Needed once, after the last message, to complete the text.
    QueueExport::Finish(pieces);
    EXPECT_EQ(pieces, expected);
}

TEST(QueueExportTest, NoMessagesGiveTheClosingLineOnly)
{
    EXPECT_EQ(QueueExport::Text({}), kStars);
}

} // namespace
