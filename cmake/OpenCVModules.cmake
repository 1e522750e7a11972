# Imports the OpenCV modules we use straight from Debian's per-module packages,
# which ship headers and libraries but no CMake package configuration.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
set(modules core imgproc imgcodecs)
if(BUILD_TESTING)
  # OpenCV's own network runner is only the benchmarks' and tests' yardstick for ours.
  list(APPEND modules dnn)
endif()
foreach(module ${modules})
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  add_library(OpenCV::${module} SHARED IMPORTED)
  set_target_properties(OpenCV::${module} PROPERTIES
    IMPORTED_LOCATION "${OPENCV_${module}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${OPENCV_INCLUDE_DIR}")
endforeach()
