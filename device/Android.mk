# sensor_cali_restore for a 5.1, 6.0 or 7.1 device tree. Its sources are one folder up,
# beside the CMake build the tests use. The log writer is the board's choice, as liblog's
# is: logd's, or the kernel logger's where TARGET_USES_LOGD is false on a release that
# still has one (5.1 and 6.0, SDK 22 and 23; 7.1's liblog, SDK 25, writes logd only and
# reads no TARGET_USES_LOGD). No liblog: this early in the boot its lines would reach logd
# with pid 0.
LOCAL_PATH := $(call my-dir)/..

include $(CLEAR_VARS)
LOCAL_MODULE := sensor_cali_restore
LOCAL_MODULE_TAGS := optional
LOCAL_SRC_FILES := \
    restore/main.cpp \
    restore/calibration.cpp \
    record/cali_record.cpp \
    record/property_set.cpp \
    trace/cali_print.cpp \
    trace/log_entry.cpp
ifeq ($(TARGET_USES_LOGD)$(filter-out 21 22 23,$(PLATFORM_SDK_VERSION)),false)
LOCAL_SRC_FILES += trace/log_kernel.cpp
else
LOCAL_SRC_FILES += trace/log_logd.cpp
endif
LOCAL_CFLAGS := -Wall -Wextra -Werror
# 5.1's gcc 4.8/4.9 takes gnu++98 unless told.
LOCAL_CPPFLAGS := -std=gnu++11
include $(BUILD_EXECUTABLE)
