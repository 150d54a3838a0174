/*
 * Splits a block into its five strings and joins them again, both in the same field order, so what
 * Encode writes Parse reads back.
 */
#include "platform/HandOverBlock.h"

#include <array>

namespace quillon {

std::optional<HandOverBlock> HandOverBlock::Parse(uint32_t kind, std::string_view data)
{
    if (kind != kMessageKind)
        return std::nullopt;
    HandOverBlock block;
    const std::array<std::string*, 5> fields = {&block.intpref, &block.oppref, &block.numero, &block.text,
                                                &block.provider};
    size_t pos = 0;
    for (std::string* field : fields) {
        // After a fourth and last terminator pos equals the block's size; find then gives npos and
        // the block is refused. Two terminators in a row give an empty string.
        const size_t end = data.find('\0', pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        field->assign(data.substr(pos, end - pos));
        pos = end + 1;
    }
    return block;
}

std::optional<std::string> HandOverBlock::Encode() const
{
    std::string out;
    for (const std::string* field : {&intpref, &oppref, &numero, &text, &provider}) {
        if (field->find('\0') != std::string::npos)
            return std::nullopt;
        out += *field;
        out += '\0';
    }
    return out;
}

} // namespace quillon
