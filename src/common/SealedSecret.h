#pragma once

#include <string>

namespace quillon::SealedSecret {

// A secret kept in a data file never stands there in the clear: it is enciphered with the program's
// password key bound to this machine and written as a marked hexadecimal text, in the same string
// field that would have held it. Empty stays empty.
std::string Seal(const std::string& secret);

// The secret of a sealed text. A text without the mark (written by an older version) is returned as it
// is; a sealed text from another machine or a damaged one gives an empty secret.
std::string Open(const std::string& stored);

bool IsSealed(const std::string& stored);

} // namespace quillon::SealedSecret
