# Runs qmllint over each QML module's files (MODULES: "target|source folder" entries,
# comma-separated), with the build's modules and Qt's own on the import path. Any warning fails,
# but for unqualified names: Qt 6.4's qmllint reports every use of a document's ids inside a
# delegate or component as one (it has no bound components yet), so those are only shown.
set(failed "")
string(REPLACE "," ";" MODULES "${MODULES}")
foreach(entry IN LISTS MODULES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 folder)
  include(${SCRIPTS}/${target}.cmake)
  set(args -I ${IMPORTS} --unqualified info)
  foreach(resource IN LISTS resources)
    list(APPEND args --resource ${resource})
  endforeach()
  execute_process(COMMAND ${QMLLINT} ${args} ${files} WORKING_DIRECTORY ${folder} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND failed ${target})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "qmllint found problems in: ${failed}")
endif()
