# Runs skinart twice into fresh folders and fails unless every file matches.
# cmake -DSKINART=<tool> -DWORK=<scratch folder> -P Repeatable.cmake

file(REMOVE_RECURSE "${WORK}")

foreach(run a b)
    execute_process(COMMAND "${SKINART}" --out "${WORK}/${run}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "skinart failed (${result})")
    endif()
endforeach()

file(GLOB files RELATIVE "${WORK}/a" "${WORK}/a/*.png")
list(LENGTH files count)
if(NOT count EQUAL 11)
    message(FATAL_ERROR "skinart wrote ${count} files, not 11")
endif()

foreach(name ${files})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a/${name}" "${WORK}/b/${name}"
                    RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "${name} differs between two runs")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
