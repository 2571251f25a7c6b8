# Runs the generator and the benchmarks on a small map, so that they keep building and working.
# The benchmarks check their own results (the rewritten and saved maps against sed's output) and
# fail on a mismatch; no time or memory figure is judged here.
#
#   cmake -DGEN_MAP=... -DMODEL_BENCH=... -DWORKFLOW_BENCH=... -DWINDOW_BENCH=... -DCHECK_BENCH=...
#         -DWORK_DIR=... -P SmokeTest.cmake

file(REMOVE_RECURSE "${WORK_DIR}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

run("${GEN_MAP}" --lines 2000 "${WORK_DIR}")
foreach(encoding utf8 cp1251)
    run("${MODEL_BENCH}" --runs 1 "${WORK_DIR}/${encoding}")
    run("${WORKFLOW_BENCH}" --runs 1 "${WORK_DIR}/${encoding}")
    run("${WINDOW_BENCH}" --runs 1 "${WORK_DIR}/${encoding}")
    run("${CHECK_BENCH}" --runs 1 "${WORK_DIR}/${encoding}")
endforeach()
# The held-out shape: its longer lines still hold the servers and devices the workflows edit.
run("${GEN_MAP}" --lines 2000 --shape held-out "${WORK_DIR}/held-out")
run("${WORKFLOW_BENCH}" --runs 1 "${WORK_DIR}/held-out/cp1251")
# The dense shape: most lines carry a tag.
run("${GEN_MAP}" --lines 2000 --shape dense "${WORK_DIR}/dense")
run("${CHECK_BENCH}" --runs 1 "${WORK_DIR}/dense/utf8")
file(REMOVE_RECURSE "${WORK_DIR}")
