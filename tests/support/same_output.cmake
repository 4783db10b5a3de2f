# Runs TOOL, which writes its output to the file OUT, then PROGRAM, whose standard output
# must be the same bytes; both must exit with status 0.
#   cmake -DTOOL=path "-DTOOL_ARGS=a|b" -DOUT=file -DPROGRAM=path "-DARGS=a|b" -P same_output.cmake
string(REPLACE "|" ";" tool_args "${TOOL_ARGS}")
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${TOOL}" ${tool_args} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} exited with ${status}\n${err}")
endif()
execute_process(COMMAND "${PROGRAM}" ${args} RESULT_VARIABLE status OUTPUT_FILE "${OUT}.stdout" ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${OUT}.stdout" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the standard output of ${PROGRAM} is not the file ${OUT} that ${TOOL} wrote")
endif()
