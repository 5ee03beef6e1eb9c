# Fails if an object built for a wider instruction set (OBJECTS, separated by ";" or "|")
# defines a symbol the linker may merge with another file's copy (weak or unique), other
# than its own form's functions. Such a copy, built with the wider flags, could be the one
# the linker keeps for the plain code too, and stop a processor without those
# instructions.
string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object ${objects})
  execute_process(COMMAND nm -C --defined-only ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-fA-F]+ [WVu] (.*)$")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^int segue::(flip|ripple)::[A-Za-z0-9]+(Avx2|Avx512)<")
        message(FATAL_ERROR "${object} defines a shared copy of ${name}")
      endif()
    endif()
  endforeach()
endforeach()
