#include "delivery/modem/ModemErrorText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quillon;

TEST(ModemErrorText, CmsCodesAUserMeetsHaveWordsAndOnlyNetworkTroubleIsForNow)
{
    struct Case
    {
        int code;
        const char* words;
        bool forNow;
    };
    const Case cases[] = {
        {38, "fuori servizio", false}, {42, "congestionata", true},
        {301, "servizio SMS", false},  {304, "PDU", false},
        {310, "SIM", false},           {311, "PIN", false},
        {313, "SIM", false},           {330, "centro servizi", false},
        {331, "nessuna rete", true},   {332, "in tempo", true},
        {500, "sconosciuto", false},
    };
    std::set<std::string> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ModemErrorText::Reason reason = ModemErrorText::Cms(c.code);
        EXPECT_NE(reason.text.find(c.words), std::string::npos) << reason.text;
        EXPECT_EQ(reason.text.find("CMS"), std::string::npos) << "in words, not a code: " << reason.text;
        EXPECT_EQ(reason.forNow, c.forNow);
        texts.insert(reason.text);
    }
    EXPECT_EQ(texts.size(), std::size(cases)) << "each code its own reason";

    const ModemErrorText::Reason unknown = ModemErrorText::Cms(999);
    EXPECT_EQ(unknown.text, "errore 999 del modem (+CMS ERROR)");
    EXPECT_FALSE(unknown.forNow);
}

TEST(ModemErrorText, TheReasonOfAReplyFollowsItsKindOfError)
{
    struct Case
    {
        AtReply::Status status;
        int code;
        std::string text;
        bool forNow;
    };
    const Case cases[] = {
        {AtReply::Status::CmeError, 16, "PIN sbagliato", false},
        {AtReply::Status::CmeError, 10, "nel modem non c'\xE8 la SIM", false},
        {AtReply::Status::CmeError, 14, "la SIM \xE8 occupata: si riprover\xE0 tra poco", true},
        {AtReply::Status::CmeError, 777, "errore 777 del modem (+CME ERROR)", false},
        {AtReply::Status::CmsError, 331, ModemErrorText::Cms(331).text, true},
        // A plain ERROR, or an error told in words (AT+CMEE=2), has no code to go by.
        {AtReply::Status::Error, -1, "errore sconosciuto del modem", false},
        {AtReply::Status::CmsError, -1, "errore sconosciuto del modem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AtReply reply;
        reply.status = c.status;
        reply.code = c.code;
        const ModemErrorText::Reason reason = ModemErrorText::Of(reply);
        EXPECT_EQ(reason.text, c.text);
        EXPECT_EQ(reason.forNow, c.forNow);
    }
}
