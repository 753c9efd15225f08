# Runs a fuzz target's replay with TMPDIR set to an empty folder of its own
# and fails when a file of the run is left behind there. That the run makes
# its files in TMPDIR (and nowhere else) shows when TMPDIR is no folder: then
# it cannot make them and fails.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/tmp ${REPLAY} ${SEEDS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${REPLAY} failed: ${rc} ${err}")
endif()
if(NOT out MATCHES "replayed [1-9]")
  message(FATAL_ERROR "${REPLAY} replayed nothing: ${out}")
endif()
file(GLOB left LIST_DIRECTORIES true ${WORK}/tmp/*)
if(left)
  message(FATAL_ERROR "left behind: ${left}")
endif()
file(WRITE ${WORK}/not-a-folder "")
# (It aborts: without a core file.)
execute_process(COMMAND sh -c "ulimit -c 0; TMPDIR='${WORK}/not-a-folder' exec '${REPLAY}' '${SEEDS}'"
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${WORK})
if(rc EQUAL 0)
  message(FATAL_ERROR "${REPLAY} made its files outside TMPDIR")
endif()
