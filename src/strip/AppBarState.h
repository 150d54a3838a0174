#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The edges a bar may be at.
namespace AppBarEdge {
inline constexpr int kUnknown = -1;  // not registered with the desktop
inline constexpr int kFloating = -2; // a normal window
inline constexpr int kLeft = 0;
inline constexpr int kTop = 1;
inline constexpr int kRight = 2;
inline constexpr int kBottom = 3;
} // namespace AppBarEdge

// A bar's lasting state, kept as a record of 48 bytes whose first field is its own size, so that an
// older, shorter record is still accepted: the fields it holds are taken, the others keep their values.
struct AppBarState
{
    static constexpr uint32_t kSize = 48;

    int32_t edge = AppBarEdge::kBottom;
    uint32_t autoHide = 0;
    uint32_t alwaysOnTop = 0;
    // Thickness when docked: width at the left, height at the top, width at the right, height at the
    // bottom.
    std::array<uint32_t, 4> dockSize{};
    // Left, top, right, bottom when floating.
    std::array<int32_t, 4> floatRect{};

    // The record's bytes, little-endian, size first.
    std::string Bytes() const;
    // Takes the fields a record holds: no more than 48 bytes and no more than its size field says. False
    // (nothing taken) for a record too short to hold its own size.
    bool TakeFrom(std::string_view record);
};

} // namespace quillon
