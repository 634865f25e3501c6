#pragma once

namespace penlet::shell {

// Device-independent pixel scales shared by every screen.
namespace spacing {
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 16;
inline constexpr int lg = 24;
inline constexpr int xl = 32;
inline constexpr int xxl = 48;
} // namespace spacing

namespace radius {
inline constexpr int sm = 8;
inline constexpr int md = 12;
inline constexpr int lg = 16;
inline constexpr int full = 999;
} // namespace radius

namespace layout {
// Widest content column of the single-column screens.
inline constexpr int maxWidth = 760;
// Windows at least this wide get the three-pane layout; narrower ones get bottom tabs.
inline constexpr int threePaneMinWidth = 768;
} // namespace layout

} // namespace penlet::shell
