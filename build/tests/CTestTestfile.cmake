# CMake generated Testfile for 
# Source directory: /work/main/tests
# Build directory: /work/main/build/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/main/build/tests/segue_unit_tests[1]_include.cmake")
include("/work/main/build/tests/segue_plugin_tests[1]_include.cmake")
add_test([=[exports_only_CGEffect_flip_black]=] "/usr/bin/cmake" "-DLIBRARY=/work/main/build/flip/flip_black.so" "-P" "/work/main/tests/check_exports.cmake")
set_tests_properties([=[exports_only_CGEffect_flip_black]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;24;add_test;/work/main/tests/CMakeLists.txt;0;")
add_test([=[exports_only_CGEffect_flip_white]=] "/usr/bin/cmake" "-DLIBRARY=/work/main/build/flip/flip_white.so" "-P" "/work/main/tests/check_exports.cmake")
set_tests_properties([=[exports_only_CGEffect_flip_white]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/main/tests/CMakeLists.txt;24;add_test;/work/main/tests/CMakeLists.txt;0;")
