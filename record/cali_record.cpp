// Format_Cali_Record: the transfers' outcomes as the one value the unit check reads.
#include "record/cali_record.h"

#include <stdarg.h>
#include <stdio.h>

namespace {

struct Record_Text {
    char* bytes;
    size_t size;
    size_t used;
    bool cut;  // once set, the value is not sent: a record cut short would be read as whole
};

void Add(Record_Text& text, const char* format, ...) __attribute__((__format__(printf, 2, 3)));
void Add(Record_Text& text, const char* format, ...)
{
    if (text.cut)
        return;
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(text.bytes + text.used, text.size - text.used, format, args);
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) >= text.size - text.used)
        text.cut = true;
    else
        text.used += static_cast<size_t>(length);
}

// One transfer: "F" and the errno where the factory file could not be opened; else the
// read (or "e" and its errno), the text's length, whether bytes follow its zero, the
// scan's count and the write (or "e" and its errno, or "N" and the node's open errno).
void Add_Transfer(Record_Text& text, const Cali_Outcome& outcome)
{
    if (outcome.File_Errno != 0) {
        Add(text, " F%d", outcome.File_Errno);
        return;
    }
    if (outcome.Read_Count < 0)
        Add(text, " e%d", outcome.Read_Errno);
    else
        Add(text, " %d", outcome.Read_Count);
    Add(text, ",%d,%d,%d,", outcome.Text_Length, outcome.Tail_Dirty ? 1 : 0, outcome.Scan_Count);
    if (outcome.Sys_Errno != 0)
        Add(text, "N%d", outcome.Sys_Errno);
    else if (outcome.Write_Count < 0)
        Add(text, "e%d", outcome.Write_Errno);
    else
        Add(text, "%d", outcome.Write_Count);
}

}  // namespace

int Format_Cali_Record(char (&record)[Cali_Record_Size], int pid, const Cali_Outcome* outcomes, size_t count)
{
    // The format's version, then the run's pid: a later run's record is told apart by it.
    Record_Text text = {record, sizeof record, 0, false};
    Add(text, "1 %d", pid);
    for (size_t i = 0; i < count; i++)
        Add_Transfer(text, outcomes[i]);
    return text.cut ? -1 : static_cast<int>(text.used);
}
