# Platform build of sensor_cali_restore for a device tree (Android 5.1, API level 22).
# The sources live one folder up, beside the CMake build that the tests use. The platform
# adds -fno-exceptions, -fno-rtti, PIE and LOCAL_PATH to the include path by itself; its
# gcc 4.8/4.9 needs the dialect named.
LOCAL_PATH := $(call my-dir)/..

include $(CLEAR_VARS)
LOCAL_MODULE := sensor_cali_restore
LOCAL_MODULE_TAGS := optional
LOCAL_SRC_FILES := \
    restore/main.cpp \
    restore/calibration.cpp \
    trace/cali_print.cpp
LOCAL_CFLAGS := -Wall -Wextra -Werror
LOCAL_CPPFLAGS := -std=gnu++11
LOCAL_SHARED_LIBRARIES := liblog
include $(BUILD_EXECUTABLE)
