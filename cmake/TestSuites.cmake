# Included by ctest for one test program (see mirefall_test): lists the program's test suites, again whenever
# the program or these rules are newer than the list, and adds one CTest test per group of MIREFALL_GROUP suites that follow one
# another, named "<label>.<suite>" for a group of one and "<label>.<first suite>..<last suite>" otherwise. A suite
# with variables of its own runs alone. A group holds no more than `cases_per_run` cases, so that no CTest test
# nears the time limit on a busy machine: a suite with more runs alone, in parts named
# "<label>.<suite>.part<k>of<n>", each naming its cases. Each group writes its tests' times as JSON to the results
# folder.
# A program whose selected cases all skipped on this machine exits with 77 (tests/test_main.cpp): CTest lists that
# test as not run, never as passed.
# Where groups hold several suites, each group runs its suites and their tests in a shuffled order: a test that
# passes only after another fails on some run, and the seed gtest prints at the start replays that order
# (GTEST_RANDOM_SEED=<seed> ctest -R <test>).

# A program that is not there (not built, or its build failed) is one test that fails, named after the program:
# a run that selects its label must not pass without its tests.
if(NOT EXISTS "${MIREFALL_PROGRAM}")
  get_filename_component(program_name "${MIREFALL_PROGRAM}" NAME)
  add_test("${MIREFALL_LABEL}.${program_name}" "${MIREFALL_PROGRAM}")
  set_tests_properties("${MIREFALL_LABEL}.${program_name}" PROPERTIES LABELS "${MIREFALL_LABELS}")
  return()
endif()
if(NOT EXISTS "${MIREFALL_SUITES_FILE}" OR "${MIREFALL_PROGRAM}" IS_NEWER_THAN "${MIREFALL_SUITES_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${MIREFALL_SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${MIREFALL_SUITES_FILE}")
  # Listing starts nothing (the test main skips the start-up), so it needs no X server.
  execute_process(COMMAND env ${MIREFALL_ENVIRONMENT} "${MIREFALL_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${MIREFALL_PROGRAM} failed (${result}):\n${errors}")
  endif()
  set(content "")
  set(shuffle "")
  if(MIREFALL_GROUP GREATER 1)
    set(shuffle "--gtest_shuffle")
  endif()
  set(group "")
  set(group_environment "")

  # Adds the test that runs the suites of `group` in one process, with `group_environment`, and empties both. Its
  # filter is `patterns` (every case of each suite where empty); `part` follows its name where set.
  macro(add_group)
    list(LENGTH group size)
    if(size GREATER 0)
      list(GET group 0 first)
      list(GET group -1 last)
      if(size EQUAL 1)
        set(test "${MIREFALL_LABEL}.${first}${part}")
      else()
        set(test "${MIREFALL_LABEL}.${first}..${last}")
      endif()
      if(NOT patterns)
        list(TRANSFORM group APPEND ".*" OUTPUT_VARIABLE patterns)
      endif()
      string(REPLACE "/" "_" result_name "${test}")
      list(JOIN patterns ":" filter)
      set(command "")
      foreach(word env ${MIREFALL_ENVIRONMENT} ${group_environment} ${MIREFALL_LAUNCHER} "${MIREFALL_PROGRAM}"
                   "--gtest_filter=${filter}" "--gtest_output=json:${MIREFALL_RESULTS}/${result_name}.json"
                   ${shuffle})
        string(APPEND command " [==[${word}]==]")
      endforeach()
      string(APPEND content "add_test([==[${test}]==]${command})\n"
                            "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${MIREFALL_LABELS}]==]"
                            " PROCESSORS ${MIREFALL_PROCESSORS} SKIP_RETURN_CODE 77)\n")
      # A suite that writes the demo adventure the others read runs while no other test does.
      list(FIND MIREFALL_SERIAL_SUITES "${first}" serial)
      if(serial GREATER -1)
        string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES RUN_SERIAL TRUE)\n")
      endif()
    endif()
    set(group "")
    set(group_environment "")
    set(group_cases 0)
    set(patterns "")
    set(part "")
  endmacro()

  # The suites in their order, and the cases of each (`cases_<n>`, its full names).
  set(cases_per_run 32)
  set(suites "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # Suite lines start at the margin and end with "." (a type or parameter comment may follow); case lines are
    # indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      list(LENGTH suites n)
      list(APPEND suites "${CMAKE_MATCH_1}")
      set(cases_${n} "")
    elseif(line MATCHES "^  ([^ ]+)" AND suites)
      list(GET suites -1 suite)
      list(APPEND cases_${n} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(group_cases 0)
  set(patterns "")
  set(part "")
  set(n 0)
  foreach(suite IN LISTS suites)
    set(suite_cases "${cases_${n}}")
    math(EXPR n "${n} + 1")
    list(LENGTH suite_cases count)
    set(suite_environment "")
    foreach(entry IN LISTS MIREFALL_SUITE_ENVIRONMENT)
      string(FIND "${entry}" "${suite}:" at)
      if(at EQUAL 0)
        string(LENGTH "${suite}:" skip)
        string(SUBSTRING "${entry}" ${skip} -1 variable)
        list(APPEND suite_environment "${variable}")
      endif()
    endforeach()
    if(suite_environment OR count GREATER cases_per_run)
      add_group()
      # Alone, in parts of about equal size, each naming its cases.
      math(EXPR parts "(${count} + ${cases_per_run} - 1) / ${cases_per_run}")
      if(parts LESS 2)
        set(group "${suite}")
        set(group_environment "${suite_environment}")
        add_group()
      else()
        foreach(k RANGE 1 ${parts})
          set(group "${suite}")
          set(group_environment "${suite_environment}")
          math(EXPR from "(${k} - 1) * ${count} / ${parts}")
          math(EXPR length "${k} * ${count} / ${parts} - ${from}")
          list(SUBLIST suite_cases ${from} ${length} patterns)
          set(part ".part${k}of${parts}")
          add_group()
        endforeach()
      endif()
    else()
      math(EXPR together "${group_cases} + ${count}")
      if(together GREATER cases_per_run)
        add_group()
      endif()
      list(APPEND group "${suite}")
      math(EXPR group_cases "${group_cases} + ${count}")
      list(LENGTH group size)
      if(size GREATER_EQUAL MIREFALL_GROUP)
        add_group()
      endif()
    endif()
  endforeach()
  add_group()
  if(content STREQUAL "")
    message(FATAL_ERROR "${MIREFALL_PROGRAM} lists no tests:\n${listing}")
  endif()
  file(WRITE "${MIREFALL_SUITES_FILE}" "${content}")
endif()
include("${MIREFALL_SUITES_FILE}")
