#!/bin/sh
# A stand-in diskutil listing one USB volume "STICK", mounted; asked about any
# device, it answers with that volume on the device asked about, and it
# refuses every other command, so nothing is ever acted on.
while [ "${1#--}" != "$1" ]; do shift; done
case "$1" in
list) cat <<'P'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>AllDisksAndPartitions</key><array><dict>
<key>DeviceIdentifier</key><string>fake0</string><key>Content</key><string></string>
</dict></array></dict></plist>
P
;;
info) for last in "$@"; do :; done
cat <<P
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>DeviceIdentifier</key><string>fake0</string><key>DeviceNode</key><string>$last</string><key>FilesystemName</key><string>ext4</string>
<key>VolumeName</key><string>STICK</string><key>MountPoint</key><string>/media/STICK</string>
<key>BusProtocol</key><string>USB</string><key>Ejectable</key><true/><key>Writable</key><true/>
<key>TotalSize</key><integer>1000000000</integer><key>FreeSpace</key><integer>500000000</integer>
<key>DiskUUID</key><string>1234</string><key>VolumeUUID</key><string>ABCD-1234</string>
</dict></plist>
P
;;
*) exit 1 ;;
esac
