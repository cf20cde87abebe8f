#pragma once
// Bars of a time-signature list: bar length at a beat, the bar holding a beat, bar starts.
#include <cstdint>
#include <span>

#include "components/timeline/state/timeline_records.h"

namespace tovel_ui {

struct MeterLengths {
  double bar_length = 4.0;  // quarter notes
  double beat_unit = 1.0;   // quarter notes
};

// The signature in force at the beat: the last point at most beat + 0.000001, else the first;
// 4/4 without points. Numerator clamped to 1..64, denominator snapped to 1..32.
MeterLengths meter_lengths_at_beat(std::span<const TimeSignaturePoint> points, double beat);

// Quarter notes per beat of a denominator snapped to 1, 2, 4, 8, 16 or 32 (ties to the smaller).
double beat_unit_of_denominator(std::uint32_t denominator) noexcept;

struct BarPosition {
  std::int64_t bar = 0;        // 0 is the bar that starts at beat 0
  double beat_in_bar = 0.0;    // quarter notes from the bar's start
  double bar_start = 0.0;
  double bar_length = 4.0;
};

// The bar that holds the beat. Bars start at beat 0 and at every signature point; a signature
// that changes inside a bar ends that bar early. The list need not be sorted.
BarPosition beat_to_bar_position(std::span<const TimeSignaturePoint> points, double beat);

// Start beat of the bar with the index (as beat_to_bar_position counts).
double bar_start_beat(std::span<const TimeSignaturePoint> points, std::int64_t bar_index);

}  // namespace tovel_ui
