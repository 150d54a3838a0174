#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillon {

class SmsRecord;

// Replaces pattern by replacement ignoring the case of A-Z. Matches never overlap, the replacement is
// never searched again, and positions refer to the subject as it was before the call. An empty
// pattern changes nothing. Returns the number of replacements (at most 1 unless all is set).
int ReplaceIgnoringCase(std::string& subject, std::string_view pattern, std::string_view replacement,
                        bool all);

// Position of the first match at or after start, ignoring the case of A-Z; -1 when there is none.
int FindIgnoringCase(std::string_view subject, std::string_view pattern, int start);

// The words in angle brackets of headers, signatures and request fields, and what they need.
namespace Placeholders {

// Where "<rand>" takes its numbers: integers from 0 to 32767.
using RandomSource = std::function<int()>;

// Installs a source (an empty one restores the built-in generator); returns the previous one, empty
// when that was the built-in generator. Meant for tests.
RandomSource SetRandomSource(RandomSource source);
// One number from the current source, kept within 0..32767.
int DrawRandom();

// A message time (seconds since 1970 UTC) in local time, with a strftime pattern.
std::string FormatLocalTime(int32_t time, const char* pattern);

// The stages of an expansion, in the order they run; each works on the result of the one before.
// Recipient, login, sender, e-mail and "<chleft>". The login and the password are put only where the
// template itself names them, never where an earlier value brought their words in.
void ExpandRecordFields(const SmsRecord& sms, std::string& s, int charsLeft);
// "<nofsms>", then "<subsms>".
void ExpandPartNumbers(std::string& s, int partNumber, int partCount);
// The date words and "<rand>", each only when still present. A measuring caller passes false: "<rand>"
// then becomes a stand-in of the same length and no number is drawn.
void ExpandTimeAndRandom(const SmsRecord& sms, std::string& s, bool drawRandom = true);

} // namespace Placeholders
} // namespace quillon
