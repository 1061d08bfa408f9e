#pragma once
// When the frame loop draws. Drawing costs a core under Wine's software
// renderer, so an idle launcher waits for messages instead: it draws for a
// short while after each one (hover fades, tooltip delays and the library's
// other animations need frames without input), three times a second while
// work runs (progress, timer, spinner: five cost a sixth of a core under
// Wine's software rendering, ten a quarter), and otherwise not at all.

#include <cstdint>

struct FramePacing {
  double last_message = -1.0e9;  // seconds, on the loop's clock; see ChangesWhatIsDrawn
  double last_frame = -1.0e9;
  std::int64_t last_pointer = -1;  // where the last pointer move went, as its message gives it
};

inline constexpr double kSettleSeconds = 0.6;
inline constexpr double kBusyFramePeriod = 0.3;
// A pad sends no messages: its state is read this often.
inline constexpr double kPadPollPeriod = 0.05;
// Wait without end: only a message can change what is drawn.
inline constexpr std::uint32_t kWaitForMessage = 0xFFFFFFFFu;

// Whether a message taken from the queue can change what is drawn, so that
// the short drawing period starts. Timers the system sends on its own (under
// Wine WM_SYSTIMER comes about every 400 ms while the pointer rests inside
// the window, to track its leaving) and a pointer "move" to where it already
// was cannot: a resting pointer must leave the launcher idle.
// `pointer`: the message's position word, read for pointer moves only.
bool ChangesWhatIsDrawn(FramePacing& pacing, std::uint32_t message, std::int64_t pointer);

// Milliseconds to wait for a message before drawing; 0 means draw now.
// `busy`: something on screen moves by itself; `pad`: a pad is connected;
// `refresh_period`: the page asks again about the machine this often, so it
// is drawn at least that often (0: never unprompted).
std::uint32_t WaitBeforeFrame(const FramePacing& pacing, double now, bool busy, bool pad,
                              double refresh_period = 0.0);
