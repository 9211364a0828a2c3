// sensor_cali_restore: at boot, copies the factory sensor calibration into the sensor drivers.
//
// Each of the four transfers below is tried on its own, and each failure is traced
// and passed over. The run always ends with status 0: it is a boot step, and nothing
// that starts it could do better with a failure than the trace already does. At the end it
// leaves what each transfer did in two properties (docs/record.md), which the unit check
// reads; that record is never traced, and nothing about it changes the run.
#include <unistd.h>

#include "record/cali_record.h"
#include "record/property_set.h"
#include "restore/calibration.h"
#include "trace/cali_print.h"

namespace {

struct Cali_Transfer {
    const char* Source;       // factory calibration file
    const char* Destination;  // sysfs node of the sensor driver
};

// The G-sensor (accelerometer) calibration goes to three nodes, each tried whatever
// became of the others; the proximity/light calibration to one.
constexpr Cali_Transfer Cali_Transfer_List[] = {
    {"/factory/sensors_cali/Gsensor_cali.txt", "/sys/class/input/input4/cali"},
    {"/factory/sensors_cali/Gsensor_cali.txt", "/sys/class/input/input1/Velmo_Calibration"},
    {"/factory/sensors_cali/Gsensor_cali.txt", "/sys/class/input/input4/bma2x2_cali"},
    {"/factory/sensors_cali/PLsensor_cali.txt", "/sys/devices/platform/elan_alsps/PL_Calibration"},
};

constexpr size_t Cali_Transfer_Count = sizeof Cali_Transfer_List / sizeof Cali_Transfer_List[0];

// The boot's record, then the latest run's, sent in that order. init never changes an `ro.`
// property once set, so the first run of the boot keeps the first; a later run's lands in the
// second alone, told apart by its pid. No race lets a later run's record pass for the boot's:
// init serves its socket one connection at a time, in the order they were made, and the
// boot's run, the service's first start by init itself in `on boot`, connects first.
const char* const Cali_Record_Names[] = {"ro.sensor_cali.boot", "sensor_cali.last"};

}  // namespace

int main(int, char**)
{
    Cali_Print_Init();
    Cali_Outcome outcomes[Cali_Transfer_Count];
    size_t done = 0;
    for (const Cali_Transfer& transfer : Cali_Transfer_List)
        Read_Sensor_Calibration(transfer.Source, transfer.Destination, outcomes[done++]);
    char record[Cali_Record_Size];
    if (Format_Cali_Record(record, getpid(), outcomes, Cali_Transfer_Count) >= 0)
        Property_Set_Each(Cali_Record_Names, sizeof Cali_Record_Names / sizeof Cali_Record_Names[0], record);
    return 0;
}
