#pragma once

#include "GatewaySim.h"

#include <string>
#include <utility>
#include <vector>

namespace quillon {

class SimAccounts;

// What a page answers: status, type, body, extra headers, and the message id a service gave.
struct PageAnswer
{
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::string id;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The answers of the gateway page and the three service shapes, from the accounts and the reply asked
// for. Filling in a message's decoded fields, id check and credentials verdict on the way.
class PageAnswers
{
public:
    explicit PageAnswers(const SimAccounts& accounts);
    // The page's own answer to m, turned into the reply asked for (a refusal, an error, ...).
    PageAnswer answer(GatewaySim::Message& m, const GatewaySim::Reply& reply) const;
    // An error answer in the page's own form.
    static PageAnswer failure(const std::string& shape, int status, const std::string& words);
    // The words of a service's error answer for a status (UTF-8).
    static std::string errorWords(int status);

private:
    static PageAnswer wrongMethod(const std::string& shape, const char* allowed);
    PageAnswer answerGateway(GatewaySim::Message& m) const;
    PageAnswer answerForm(GatewaySim::Message& m) const;
    PageAnswer answerJson(GatewaySim::Message& m) const;
    PageAnswer answerQuery(GatewaySim::Message& m) const;

    const SimAccounts& m_accounts;
};

} // namespace quillon
