# Product makefile of the tool for a device tree (Android 5.1, 6.0 or 7.1). The device's product
# makefile inherits it, with the one line that names where this folder sits:
#   $(call inherit-product, vendor/<maker>/sensor_cali_restore/device/device.mk)
#
# The folder is found from this file's own path, so nothing here names it: the build
# reads a product makefile with MAKEFILE_LIST just reset, so the last word is this file.
SENSOR_CALI_RESTORE_DIR := $(patsubst %/device/device.mk,%,$(lastword $(MAKEFILE_LIST)))

PRODUCT_PACKAGES += sensor_cali_restore
PRODUCT_COPY_FILES += \
    $(SENSOR_CALI_RESTORE_DIR)/device/init.sensor_cali_restore.rc:root/init.sensor_cali_restore.rc

# The rest is the board's. In its BoardConfig.mk, read after the product makefiles, so
# SENSOR_CALI_RESTORE_DIR is set by then (5.1 still unions policy files by name; 6.0 and
# 7.1 take every file of the folder and only warn of the UNION line, so it can stay):
#   BOARD_SEPOLICY_DIRS += $(SENSOR_CALI_RESTORE_DIR)/device/sepolicy
#   BOARD_SEPOLICY_UNION += sensor_cali_restore.te file_contexts property_contexts
#
# In the device's init.${ro.hardware}.rc:
#   import /init.sensor_cali_restore.rc
# The .rc mounts the factory partition itself; its block device is the board's to name there.
