// Bounds of one query of the calendar store. They lie far above what a real
// calendar needs (a minutely rule fills 30 days with 43,200 instances; a busy
// calendar lists a few thousand a month), so that only a hostile or broken
// file meets them: a few hundred bytes can ask for a rule of every second over
// years, many such rules, or instances that last for centuries. A query that
// meets a bound answers what it found up to there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CalQueryLimits {

// Instances of one event (all its rules and dates) in one query: the earliest ones are kept.
constexpr size_t kMaxInstancesPerEvent = 100000;
// Instances of one query over all its calendars; events read after it is reached are left out.
constexpr size_t kMaxInstancesPerQuery = 250000;
// Work for one recurrence rule, and for all the rules of one query, in steps of
// the expansion (a period, a day or a candidate time looked at).
constexpr int64_t kMaxRecurrenceStepsPerRule = 1000000;
constexpr int64_t kMaxRecurrenceStepsPerQuery = 20000000;

}   // namespace CalQueryLimits
