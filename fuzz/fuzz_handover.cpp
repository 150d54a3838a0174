// The block another process hands over with a message to send.
#include "FuzzSupport.h"

#include "platform/HandOverBlock.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    // Mostly the message kind, sometimes another.
    const uint32_t kind = input.mode < 0xF0 ? HandOverBlock::kMessageKind : input.mode;
    const std::optional<HandOverBlock> block = HandOverBlock::Parse(kind, input.rest);
    if (!block)
        return 0;
    // A parsed block holds no zero byte in its strings, so it encodes, and the encoding parses back.
    const std::optional<std::string> bytes = block->Encode();
    fuzz::Require(bytes.has_value(), "a parsed block encodes");
    const std::optional<HandOverBlock> again = HandOverBlock::Parse(HandOverBlock::kMessageKind, *bytes);
    fuzz::Require(again && again->intpref == block->intpref && again->oppref == block->oppref &&
                      again->numero == block->numero && again->text == block->text &&
                      again->provider == block->provider,
                  "an encoded block parses back the same");
    return 0;
}
