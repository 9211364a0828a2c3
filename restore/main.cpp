// sensor_cali_restore: at boot, copies the factory sensor calibration into the sensor drivers.
//
// Each of the four transfers below is tried on its own, and each failure is traced
// and passed over. The run always ends with status 0: it is a boot step, and nothing
// that starts it could do better with a failure than the trace already does.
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

}  // namespace

int main(int, char**)
{
    Cali_Print_Init();
    for (const Cali_Transfer& transfer : Cali_Transfer_List)
        Read_Sensor_Calibration(transfer.Source, transfer.Destination);
    return 0;
}
