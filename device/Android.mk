# Platform build of sensor_cali_restore for a device tree (Android 5.1, API level 22).
# The sources live one folder up, beside the CMake build that the tests use. The platform
# adds -fno-exceptions, -fno-rtti, PIE and LOCAL_PATH to the include path by itself; its
# gcc 4.8/4.9 needs the dialect named.
#
# The tool logs with its own writer, not liblog: 5.1's liblog asks for no credentials on
# its socket, and the tool runs right after logd's socket appears, before logd asks for
# them itself, so its lines would reach the log with pid 0.
# Which writer is the board's choice, as it is for 5.1's liblog: every board gets logd's,
# which falls back to the kernel logger where no logd runs, but a board built with
# TARGET_USES_LOGD := false, which reads its log from the kernel logger though its init
# still starts a logd that nobody reads there: it gets the kernel logger's writer in its
# place.
LOCAL_PATH := $(call my-dir)/..

include $(CLEAR_VARS)
LOCAL_MODULE := sensor_cali_restore
LOCAL_MODULE_TAGS := optional
LOCAL_SRC_FILES := \
    restore/main.cpp \
    restore/calibration.cpp \
    trace/cali_print.cpp \
    trace/log_entry.cpp
ifneq ($(TARGET_USES_LOGD),false)
LOCAL_SRC_FILES += \
    trace/log_logd.cpp
else
LOCAL_SRC_FILES += trace/log_kernel.cpp
endif
LOCAL_CFLAGS := -Wall -Wextra -Werror
LOCAL_CPPFLAGS := -std=gnu++11
include $(BUILD_EXECUTABLE)
