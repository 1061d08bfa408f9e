#pragma once
// When the frame loop draws. Drawing costs a core under Wine's software
// renderer, so an idle launcher waits for messages instead: it draws for a
// short while after each one (hover fades, tooltip delays and the library's
// other animations need frames without input), five times a second while
// work runs (progress, timer, spinner: ten cost a quarter of a core under
// Wine's software rendering), and otherwise not at all.

#include <cstdint>

struct FramePacing {
  double last_message = -1.0e9;  // seconds, on the loop's clock
  double last_frame = -1.0e9;
};

inline constexpr double kSettleSeconds = 0.6;
inline constexpr double kBusyFramePeriod = 0.2;
// A pad sends no messages: its state is read this often.
inline constexpr double kPadPollPeriod = 0.05;
// Wait without end: only a message can change what is drawn.
inline constexpr std::uint32_t kWaitForMessage = 0xFFFFFFFFu;

// Milliseconds to wait for a message before drawing; 0 means draw now.
// `busy`: something on screen moves by itself; `pad`: a pad is connected;
// `refresh_period`: the page asks again about the machine this often, so it
// is drawn at least that often (0: never unprompted).
std::uint32_t WaitBeforeFrame(const FramePacing& pacing, double now, bool busy, bool pad,
                              double refresh_period = 0.0);
