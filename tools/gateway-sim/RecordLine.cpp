#include "RecordLine.h"

#include "SimText.h"

#include <chrono>

namespace quillon {

std::string recordLine(const GatewaySim::Message& m)
{
    using namespace simtext;
    std::string line = "{\"n\":" + std::to_string(m.number) + ",\"time\":" +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()) +
                       ",\"shape\":" + jsonEscaped(m.shape) + ",\"method\":" + json(m.method);
    if (m.shape == "gateway") {
        line += ",\"operation\":" + json(m.field("operation")) + ",\"id\":" + json(m.field("id")) +
                ",\"rcpt\":" + json(m.field("rcpt")) + ",\"from\":" + json(m.field("from")) +
                ",\"data\":" + json(m.field("data")) +
                ",\"ticketValid\":" + (m.ticketValid ? "true" : "false");
    } else {
        line += ",\"path\":" + jsonText(m.target.substr(0, m.target.find('?'))) +
                ",\"fields\":" + jsonPairs(m.fields) +
                ",\"credentialsValid\":" + (m.ticketValid ? "true" : "false") +
                ",\"messageId\":" + jsonEscaped(m.id);
    }
    return line + ",\"headers\":" + jsonPairs(m.headers) + ",\"status\":" + std::to_string(m.status) +
           ",\"answer\":" + (m.shape == "gateway" ? json(m.answer) : jsonText(m.answer)) + "}\n";
}

} // namespace quillon
