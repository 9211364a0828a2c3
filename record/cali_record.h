// The run's record: what each transfer did, as one property value (docs/record.md).
#pragma once

#include <stddef.h>

#include "restore/calibration.h"

// A property value as init takes it, with its zero: 5.1's PROP_VALUE_MAX.
constexpr size_t Cali_Record_Size = 92;

// Formats the record of the run of process PID, whose transfers did OUTCOMES[0..COUNT), into
// RECORD; returns the value's length, or -1 if it does not fit (no value is then sent).
int Format_Cali_Record(char (&record)[Cali_Record_Size], int pid, const Cali_Outcome* outcomes, size_t count);
