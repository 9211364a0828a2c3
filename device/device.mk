# Lines for the device tree (Android 5.1). In the product makefile (device.mk):
PRODUCT_PACKAGES += sensor_cali_restore
PRODUCT_COPY_FILES += \
    $(SENSOR_CALI_RESTORE_DIR)/device/init.sensor_cali_restore.rc:root/init.sensor_cali_restore.rc

# In BoardConfig.mk (this release still unions policy files by name):
#   BOARD_SEPOLICY_DIRS += $(SENSOR_CALI_RESTORE_DIR)/device/sepolicy
#   BOARD_SEPOLICY_UNION += sensor_cali_restore.te file_contexts
#
# In the device's init.${ro.hardware}.rc:
#   import /init.sensor_cali_restore.rc
#
# And device/ueventd.sensor_cali_restore.rc appended to its ueventd.${ro.hardware}.rc.
