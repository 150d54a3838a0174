#pragma once

#include "delivery/web/WebServiceDescription.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class SmsRecord;

// The values of a web service's templates (the address, the query, the form, the JSON body, the
// headers) for one request. Each placeholder is filled on its own and escaped for where it goes, so a
// value never brings in another placeholder (a recipient named "<password>" stays that text) and never
// breaks the request around it.
class RequestTemplate
{
public:
    enum class Escape {
        // Form and query values: the whole value is percent-encoded, a space as "+".
        FormValue,
        // The address: the written text stays, each value is percent-encoded ("/" included).
        Address,
        // JSON: the written text stays, each value is escaped as the inside of a JSON string.
        Json,
        // A header line: the written text stays, control characters of a value become spaces.
        Header,
    };

    // What one request is about.
    struct Values
    {
        const SmsRecord* sms = nullptr;
        int partNumber = 1;
        int partCount = 1;
        std::string text; // the part's text, header included (Windows-1252)
        int charsLeft = 0;
    };

    // The placeholder words a template may name, lower case, brackets included.
    static const std::vector<std::string_view>& Words();
    // The words in angle brackets of the text that are not placeholders of ours, as written.
    static std::vector<std::string> UnknownWords(std::string_view text);
    // The text names one of the words (ignoring case).
    static bool Names(std::string_view text, std::string_view word);

    // The request bytes of a template in the request's encoding (JSON is always UTF-8).
    static std::string Fill(std::string_view tmpl, const Values& values, Escape escape,
                            WebServiceDescription::Encoding encoding);

    // Escapers, on bytes already in the request's encoding.
    static std::string PercentEncode(std::string_view bytes, bool spaceAsPlus);
    static std::string JsonEscape(std::string_view bytes);

    // A record to fill templates with when checking a description: every value holds characters that
    // need escaping (quotes, a backslash, a line break, accents, the euro sign).
    static SmsRecord SampleRecord();
};

} // namespace quillon
