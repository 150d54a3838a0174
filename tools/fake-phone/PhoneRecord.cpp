#include "PhoneRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillon {

namespace {

const char* AlphabetName(ReceivedPart::Alphabet alphabet)
{
    switch (alphabet) {
    case ReceivedPart::Alphabet::Gsm7:
        return "\"gsm7\"";
    case ReceivedPart::Alphabet::Data8:
        return "\"8bit\"";
    case ReceivedPart::Alphabet::Ucs2:
        return "\"ucs2\"";
    }
    return "null";
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

bool PhoneRecord::Open(const std::string& path, std::string& error)
{
    m_file.open(path, std::ios::binary | std::ios::app);
    if (!m_file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string PhoneRecord::Quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(char(c));
        }
    }
    return out + "\"";
}

void PhoneRecord::Part(const ReceivedPart& part)
{
    std::string json =
        "{\"event\":\"part\",\"index\":" + std::to_string(part.index) +
        ",\"reference\":" + std::to_string(part.reference) + ",\"number\":" + Quoted(part.number) +
        ",\"numberType\":" + std::to_string(part.numberType) + ",\"dcs\":" + std::to_string(part.dcs) +
        ",\"alphabet\":" + AlphabetName(part.alphabet) + ",\"statusReport\":" + Flag(part.statusReport) +
        ",\"validityMinutes\":" + std::to_string(part.validityMinutes);
    if (part.concatReference >= 0)
        json += ",\"concat\":{\"reference\":" + std::to_string(part.concatReference) +
                ",\"count\":" + std::to_string(part.concatCount) +
                ",\"sequence\":" + std::to_string(part.concatSequence) + "}";
    json += ",\"text\":" + Quoted(part.text) + ",\"hex\":" + Quoted(part.hex) + ",\"notes\":[";
    for (size_t i = 0; i < part.notes.size(); ++i)
        json += (i ? "," : "") + Quoted(part.notes[i]);
    Line(json + "]}");
}

void PhoneRecord::Message(const ReceivedMessage& message)
{
    Line("{\"event\":\"message\",\"number\":" + Quoted(message.number) + ",\"text\":" + Quoted(message.text) +
         ",\"parts\":" + std::to_string(message.partCount) + ",\"concatReference\":" +
         std::to_string(message.concatReference) + ",\"alphabet\":" + AlphabetName(message.alphabet) +
         ",\"validityMinutes\":" + std::to_string(message.validityMinutes) +
         ",\"statusReport\":" + Flag(message.statusReport) + "}");
}

void PhoneRecord::Refused(int index, const std::string& answer, const std::string& reason)
{
    Line("{\"event\":\"refused\",\"index\":" + std::to_string(index) + ",\"answer\":" + Quoted(answer) +
         ",\"reason\":" + Quoted(reason) + "}");
}

void PhoneRecord::Report(int part, int reference, int status, const std::string& hex,
                         const std::string& route)
{
    Line("{\"event\":\"report\",\"part\":" + std::to_string(part) +
         ",\"reference\":" + std::to_string(reference) + ",\"status\":" + std::to_string(status) +
         ",\"route\":" + Quoted(route) + ",\"hex\":" + Quoted(hex) + "}");
}

void PhoneRecord::CablePulled()
{
    Line("{\"event\":\"cable-pulled\"}");
}

void PhoneRecord::Line(const std::string& json)
{
    if (!m_file.is_open())
        return;
    m_file << json << '\n';
    m_file.flush();
}

} // namespace quillon
