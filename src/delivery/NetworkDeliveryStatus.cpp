#include "delivery/NetworkDeliveryStatus.h"

#include "common/StringTable.h"

namespace quillon {

namespace {

constexpr int kRefusedByRecipient = 40790; // 0x40-0x42, 0x61-0x63, 0x65
constexpr int kNotReachable = 40791;       // 0x43, 0x45, 0x62
constexpr int kExpired = 40792;            // 0x46
constexpr int kDeleted = 40793;            // 0x47-0x49
constexpr int kCongestion = 40794;         // 0x44, 0x60, 0x64
constexpr int kOther = 40795;              // %s: the code

} // namespace

DeliveryReport::State NetworkDeliveryStatus::StateOf(int status)
{
    if (status >= 0x00 && status <= 0x1F)
        return DeliveryReport::State::Delivered;
    if (status >= 0x20 && status <= 0x3F)
        return DeliveryReport::State::Pending;
    return DeliveryReport::State::Failed;
}

std::string NetworkDeliveryStatus::ReasonOf(int status)
{
    if (StateOf(status) != DeliveryReport::State::Failed)
        return {};
    switch (status) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x61:
    case 0x63:
    case 0x65:
        return StringTable::text(kRefusedByRecipient);
    case 0x43:
    case 0x45:
    case 0x62:
        return StringTable::text(kNotReachable);
    case 0x46:
        return StringTable::text(kExpired);
    case 0x47:
    case 0x48:
    case 0x49:
        return StringTable::text(kDeleted);
    case 0x44:
    case 0x60:
    case 0x64:
        return StringTable::text(kCongestion);
    default:
        return StringTable::filled(kOther, {std::to_string(status)});
    }
}

} // namespace quillon
