# Makes the Debian package with every time in it set to the last commit's
# (SOURCE_DATE_EPOCH), so two builds of one commit give the same bytes.
# Expects SOURCE_DIR, BINARY_DIR and CPACK; PACKAGE_DIR, where given, takes
# the package in place of the configured folder.
execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR NOT epoch MATCHES "^[0-9]+$")
  # Not a checkout (a source archive): the newest source file's time.
  file(TIMESTAMP "${SOURCE_DIR}/CMakeLists.txt" epoch "%s" UTC)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
set(elsewhere "")
if(PACKAGE_DIR)
  set(elsewhere -B "${PACKAGE_DIR}")
endif()
execute_process(COMMAND "${CPACK}" -G DEB --config "${BINARY_DIR}/CPackConfig.cmake" ${elsewhere}
                WORKING_DIRECTORY "${BINARY_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}")
endif()
