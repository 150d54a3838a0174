#pragma once

#include <string>
#include <utility>
#include <vector>

// The simulator's small text tools: form and URL decoding, base64, JSON strings for its record.
namespace quillon::simtext {

std::string urlDecode(const std::string& text);
std::string base64(const std::string& data);
// The bytes of "login:password" in Basic credentials; false when the text is not base64.
bool base64Decode(const std::string& text, std::string& data);
// A JSON string of UTF-8 text.
std::string jsonEscaped(const std::string& utf8);
// A JSON string of Windows-1252 bytes.
std::string json(const std::string& cp1252);
// A JSON string of a service's text: UTF-8 as it came, other bytes read as Windows-1252.
std::string jsonText(const std::string& bytes);
std::string lowerAscii(std::string text);
// Headers and fields whose values are never written to the record: credentials of any kind.
bool isSecretName(const std::string& name);
// [["name","value"],...] with secret values masked.
std::string jsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
// The credentials of an Authorization header of this scheme ("Basic", "Bearer"); empty for another.
std::string credentials(const std::string& header, const std::string& scheme);
// The gateway's error page for a status.
std::string errorPage(int status);
// A proxy receives "http://host:port/path": the path is what follows the authority.
std::string localPath(const std::string& path);
// The fields of a form or query, decoded, in order.
std::vector<std::pair<std::string, std::string>> parseForm(const std::string& form);

} // namespace quillon::simtext
