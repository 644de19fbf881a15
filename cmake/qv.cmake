# Build helpers shared by every module.

# The models come from the one model table, models/models.def; its QV_MODEL
# rows give, per model m:
#   QV_MODELS               every model, in table order
#   QV_FAMILY_<m>           A or B
#   QV_CORE_RECORD_<m>      the job record of m's imaging core; unset without a core
#   QV_FORMATTER_OF_<m>     the model whose formatter is built as qv<m>fmt
#   QV_DOWNLOAD_BLOCK_<m>   bytes of the resident-program block of m's formatter
#   QV_CORE_MODELS          the models with an imaging core of their own
set(QV_MODEL_TABLE ${CMAKE_CURRENT_LIST_DIR}/../models/include/models/models.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QV_MODEL_TABLE})
file(STRINGS ${QV_MODEL_TABLE} _qv_rows REGEX "^QV_MODEL\\(")
set(QV_MODELS)
set(QV_CORE_MODELS)
foreach(_row ${_qv_rows})
  if(NOT _row MATCHES "^QV_MODEL\\( *([a-z]+) *, *([AB]) *, *([A-Za-z_]+) *, *([a-z]+) *, *([A-Z0-9]+) *, *([0-9]+) *\\)")
    message(FATAL_ERROR "models.def: cannot read the row '${_row}'")
  endif()
  set(_m ${CMAKE_MATCH_1})
  list(APPEND QV_MODELS ${_m})
  set(QV_FAMILY_${_m} ${CMAKE_MATCH_2})
  if(NOT CMAKE_MATCH_3 STREQUAL "none")
    set(QV_CORE_RECORD_${_m} ${CMAKE_MATCH_3})
    list(APPEND QV_CORE_MODELS ${_m})
  endif()
  set(QV_FORMATTER_OF_${_m} ${CMAKE_MATCH_4})
  set(QV_DOWNLOAD_BLOCK_${_m} ${CMAKE_MATCH_6})
endforeach()
if(NOT QV_MODELS)
  message(FATAL_ERROR "models.def: no QV_MODEL rows")
endif()

# qv_module_library(NAME DIR [DEPS ...])
# One static library per module from every .cpp directly in DIR (tests/ excluded).
# Only DIR/include is public. NAME_internal hands the module's own folder to
# its tests and benchmarks, so reaching past the public headers is declared
# in one place instead of by include paths into another module's folder.
function(qv_module_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  # Sources sit in facility subfolders; tests, fuzz targets and the
  # deliverables' thin export files are built elsewhere.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${dir}/(tests|deliverable|include)/")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qv_internal_interface(${name}_internal ${dir})
endfunction()

# qv_internal_interface(NAME DIR)
# An INTERFACE target giving only DIR as include path; it links no library,
# so a test may pair it with another build of the same sources.
function(qv_internal_interface name dir)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${dir})
endfunction()

# qv_module_tests(DIR LIBS ... [INTERNAL targets ...] [LABELS ...] [OWN_PROGRAM bases ...])
# Every tests/*_test.cpp (or tests/<library>/*_test.cpp, grouped by the
# library they test) gets an object library named <module>_<file>, on
# which the module's CMakeLists may set that file's own definitions,
# libraries, include paths or dependencies. The files are linked into one
# program per label group (<module>_tests, <module>_e2e_tests,
# <module>_calibration_tests), since linking and listing a program per file
# cost more than compiling many of them. A file named in OWN_PROGRAM (one
# that replaces global operators or its main) becomes a program of its own,
# <module>_<file>_program.
#
# Most of a test file's compile time goes to GoogleTest's headers and the
# inline code every file instantiates again, so at the end of the directory
# the files of a group are compiled in unity batches of QV_TEST_BATCH_SIZE
# files (<module>_<group>_batch, _batch1, ... one set per distinct set of
# settings the files were given; added dependencies are merged); their
# <module>_<file> libraries are then left unbuilt. A file given settings no
# other file has is compiled alone. A new test file joins a batch by itself.
# Files in one batch share a translation unit, so two files
# must not define the same name at file scope (anonymous namespaces
# included): when a batch reports a redefinition, rename one of the helpers
# or wrap the file's helpers and tests in a namespace named for the file
# (namespace <file base name> { ... }). -DQV_TEST_BATCH_SIZE=1 builds every
# file alone, as a check that each includes what it uses.
#
# GoogleTest's headers are precompiled once for all the tests (qv_test_pch).
# Files under tests/support/ are compiled once into <module>_test_support.
# The tests see the internals of the module in DIR: <lib>_internal of each of
# LIBS built from DIR, plus any INTERNAL targets given.
set(QV_TEST_BATCH_SIZE 16 CACHE STRING "Test files compiled together in one unity batch (1: each alone)")
# What a module may give one test file that changes how it compiles: files
# given the same of these share batches.
set(_qv_test_own_properties COMPILE_OPTIONS COMPILE_FEATURES COMPILE_FLAGS)
# What a file's batch takes from each of its files: the names a file is given
# (the paths of the programs it runs), the headers it may include and what it
# links only add, so files that differ in them still share a batch.
set(_qv_test_added_properties COMPILE_DEFINITIONS INCLUDE_DIRECTORIES LINK_LIBRARIES LINK_OPTIONS
    INTERFACE_LINK_LIBRARIES)
function(qv_module_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;INTERNAL;OWN_PROGRAM" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp ${dir}/tests/*/*_test.cpp)
  get_filename_component(mod ${dir} NAME)
  set(labels fast)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  set(internal ${ARG_INTERNAL})
  foreach(lib ${ARG_LIBS})
    if(TARGET ${lib} AND TARGET ${lib}_internal)
      get_target_property(libdir ${lib} SOURCE_DIR)
      if(libdir STREQUAL dir)
        list(APPEND internal ${lib}_internal)
      endif()
    endif()
  endforeach()
  qv_test_support(${mod} ${dir} LIBS ${ARG_LIBS} INTERNAL ${internal})

  set(groups)
  set(own_programs)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    if(base MATCHES "calibration" AND NOT QV_CALIBRATION_TESTS)
      continue()
    endif()
    set(obj ${mod}_${base})
    add_library(${obj} OBJECT EXCLUDE_FROM_ALL ${t})
    qv_test_program(${obj})
    target_link_libraries(${obj} PRIVATE ${mod}_test_support ${ARG_LIBS})
    # Tests tagged e2e in their file name get the slow label; calibration
    # sweeps (colour judged over many pages) get theirs too, so the sanitizer
    # run can leave them to the default build, whose code they share.
    if(base MATCHES "calibration")
      set(group calibration_tests)
      set(tl e2e calibration)
    elseif(base MATCHES "e2e")
      set(group e2e_tests)
      set(tl e2e)
    else()
      set(group tests)
      set(tl ${labels})
    endif()
    if(base IN_LIST ARG_OWN_PROGRAM)
      set(exe ${obj}_program)
      add_executable(${exe})
      target_link_libraries(${exe} PRIVATE ${obj} GTest::gtest_main)
      qv_discover_tests(${exe} "${mod}." "${tl}")
      list(APPEND own_programs ${obj})
    else()
      set(exe ${mod}_${group})
      if(NOT TARGET ${exe})
        add_executable(${exe})
        target_link_libraries(${exe} PRIVATE GTest::gtest_main)
        qv_discover_tests(${exe} "${mod}." "${tl}")
        list(APPEND groups ${group})
      endif()
      set_property(TARGET ${exe} APPEND PROPERTY _QV_TEST_FILES ${t})
    endif()
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qv_batch_module_tests [[${mod}]] [[${groups}]] [[${own_programs}]] [[${ARG_LIBS}]])")
endfunction()

# Links each group's files into its program in unity batches: files given
# the same compile options of their own (or none) share batches, which take
# those options and every file's definitions, include folders, libraries and
# added dependencies; a file whose options no other file shares, or that was
# given sources, is compiled alone.
function(_qv_batch_module_tests mod groups own_programs libs)
  set(units ${own_programs})  # what is compiled alone
  set(batches)
  foreach(group ${groups})
    set(exe ${mod}_${group})
    get_target_property(files ${exe} _QV_TEST_FILES)
    set(kinds)
    foreach(t ${files})
      get_filename_component(base ${t} NAME_WE)
      set(obj ${mod}_${base})
      get_target_property(v ${obj} SOURCES)
      if(NOT "${v}" STREQUAL "${t}" OR QV_TEST_BATCH_SIZE LESS_EQUAL 1)
        target_link_libraries(${exe} PRIVATE ${obj})
        list(APPEND units ${obj})
        continue()
      endif()
      set(kind)
      foreach(p ${_qv_test_own_properties})
        get_target_property(v ${obj} ${p})
        string(APPEND kind "${p}=${v};")
      endforeach()
      string(MD5 kind "${kind}")
      if(NOT kind IN_LIST kinds)
        list(APPEND kinds ${kind})
        set(files_${kind})
        set(first_${kind} ${obj})
      endif()
      list(APPEND files_${kind} ${t})
    endforeach()
    set(n 0)
    foreach(kind ${kinds})
      list(LENGTH files_${kind} count)
      if(count EQUAL 1)
        target_link_libraries(${exe} PRIVATE ${first_${kind}})
        list(APPEND units ${first_${kind}})
        continue()
      endif()
      if(n EQUAL 0)
        set(batch ${exe}_batch)
      else()
        set(batch ${exe}_batch${n})
      endif()
      math(EXPR n "${n} + 1")
      list(APPEND batches ${batch})
      add_library(${batch} OBJECT ${files_${kind}})
      get_target_property(unbuilt ${exe} EXCLUDE_FROM_ALL)
      if(unbuilt)
        set_target_properties(${batch} PROPERTIES EXCLUDE_FROM_ALL ON)
      endif()
      set_target_properties(${batch} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${QV_TEST_BATCH_SIZE})
      # The batch is built as each of its files was, then takes what they
      # were given.
      qv_test_program(${batch})
      target_link_libraries(${batch} PRIVATE ${mod}_test_support ${libs})
      foreach(p ${_qv_test_own_properties})
        get_target_property(v ${first_${kind}} ${p})
        if(v)
          set_property(TARGET ${batch} PROPERTY ${p} "${v}")
        endif()
      endforeach()
      foreach(p ${_qv_test_added_properties})
        set(all)
        foreach(t ${files_${kind}})
          get_filename_component(base ${t} NAME_WE)
          get_target_property(v ${mod}_${base} ${p})
          if(v)
            list(APPEND all ${v})
          endif()
        endforeach()
        if(all)
          list(REMOVE_DUPLICATES all)
          set_property(TARGET ${batch} PROPERTY ${p} "${all}")
        endif()
      endforeach()
      foreach(t ${files_${kind}})
        get_filename_component(base ${t} NAME_WE)
        get_target_property(d ${mod}_${base} MANUALLY_ADDED_DEPENDENCIES)
        if(d)
          add_dependencies(${batch} ${d})
        endif()
      endforeach()
      target_link_libraries(${exe} PRIVATE ${batch})
    endforeach()
  endforeach()

  foreach(u ${units} ${batches})
    _qv_share_test_pch(${u})
  endforeach()
endfunction()

# GoogleTest's headers are precompiled once, as the tests' object libraries
# are compiled, for TARGET, one of them. A source given options of its own
# compiles differently and parses them itself.
function(_qv_share_test_pch target)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  foreach(src ${sources})
    get_source_file_property(own ${src} COMPILE_OPTIONS)
    if(own)
      return()
    endif()
  endforeach()
  if(NOT TARGET qv_test_pch)
    set(source ${CMAKE_BINARY_DIR}/qv_test_pch.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The precompiled GoogleTest headers of every test.\n")
    endif()
    add_library(qv_test_pch OBJECT ${source})
    qv_test_program(qv_test_pch)
    target_link_libraries(qv_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(qv_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM qv_test_pch)
endfunction()

# qv_test_program(EXE)
# Test programs spend their time in the libraries they test, which keep the
# build type's optimisation; their own code, mostly GoogleTest's expansions,
# dominates the build. In RelWithDebInfo and in the sanitizer builds (Debug)
# it is compiled unoptimised with line tables only, which compiles in about
# half the time and keeps stack traces. GCC 12 reports std::string's inlined
# copies as out of bounds, overflowing or overreading once anything inlines
# them (its checks see the small-string buffer only); the sanitizer build
# checks bounds for real.
function(qv_test_program exe)
  target_compile_options(${exe} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-O0>
    $<$<CONFIG:RelWithDebInfo>:-g1>
    $<$<AND:$<CONFIG:RelWithDebInfo>,$<CXX_COMPILER_ID:GNU>>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  # UndefinedBehaviorSanitizer doubles the time clang takes over test code,
  # whose own arithmetic is not what it is there for: the sanitizer build
  # checks the libraries with it and the tests' code with AddressSanitizer.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
    target_compile_options(${exe} PRIVATE -fno-sanitize=undefined)
  endif()
  # Any test program may make a test machine.
  get_target_property(type ${exe} TYPE)
  if(TARGET qvplatform_testing AND type STREQUAL "EXECUTABLE")
    target_link_libraries(${exe} PRIVATE qvplatform_testing)
  endif()
endfunction()

# qv_test_support(MOD DIR LIBS ... [INTERNAL target])
# <MOD>_test_support: the module's test helpers (DIR/tests/support/*.cpp)
# built once, with DIR/tests on the include path and GoogleTest. Its objects
# come from <MOD>_test_support_objects, which links nothing, so a second build
# of the module's library can be tested with the same helpers (see imaging).
function(qv_test_support mod dir)
  cmake_parse_arguments(ARG "" "" "LIBS;INTERNAL" ${ARGN})
  file(GLOB support CONFIGURE_DEPENDS ${dir}/tests/support/*.cpp)
  if(support)
    add_library(${mod}_test_support_objects OBJECT ${support})
    target_include_directories(${mod}_test_support_objects PUBLIC ${dir}/tests)
    target_link_libraries(${mod}_test_support_objects PUBLIC ${ARG_LIBS} ${ARG_INTERNAL} GTest::gtest GTest::gmock)
    add_library(${mod}_test_support STATIC $<TARGET_OBJECTS:${mod}_test_support_objects>)
    set_target_properties(${mod}_test_support PROPERTIES LINKER_LANGUAGE CXX)
  else()
    add_library(${mod}_test_support INTERFACE)
  endif()
  target_include_directories(${mod}_test_support INTERFACE ${dir}/tests)
  target_link_libraries(${mod}_test_support INTERFACE ${ARG_LIBS} ${ARG_INTERNAL} GTest::gtest GTest::gmock)
  # Every module's tests may make a test machine.
  if(TARGET qvplatform_testing)
    target_link_libraries(${mod}_test_support INTERFACE qvplatform_testing)
    if(TARGET ${mod}_test_support_objects)
      target_link_libraries(${mod}_test_support_objects PUBLIC qvplatform_testing)
    endif()
  endif()
endfunction()

# qv_discover_tests(EXE PREFIX LABELS)
# Discovery passes its properties on as a flat list, so a test given two
# labels that way would keep only the first: the whole list is set after.
# Each case runs in a process of its own, which hides what one case leaves
# behind for the next; <PREFIX><EXE>.whole runs the program once, every case
# in one process, labelled e2e and whole (and keeping calibration or sweep, so
# the runs that leave those out leave it too); a program of quick cases also
# labels it quick, so a run can take such programs whole and the rest case by
# case, or the other way round.
function(qv_discover_tests exe prefix labels)
  # A build without the end-to-end tests leaves their programs unbuilt.
  if("e2e" IN_LIST labels AND NOT QV_E2E_TESTS)
    set_target_properties(${exe} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  list(GET labels 0 first)
  gtest_discover_tests(${exe} TEST_PREFIX "${prefix}" PROPERTIES LABELS "${first}"
                       ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR}"
                       DISCOVERY_TIMEOUT 60)
  list(LENGTH labels count)
  if(count GREATER 1)
    qv_test_properties(${exe} "" LABELS ${labels})
  endif()
  set(whole_labels ${labels})
  list(REMOVE_ITEM whole_labels fast e2e whole quick)
  if(NOT "e2e" IN_LIST labels)
    list(APPEND whole_labels quick)
  endif()
  list(PREPEND whole_labels e2e whole)
  # It runs the cases one after another, so it may take the sum of their
  # times, and is started early.
  add_test(NAME ${prefix}${exe}.whole COMMAND ${exe})
  set_tests_properties(${prefix}${exe}.whole PROPERTIES LABELS "${whole_labels}"
                       ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR}" TIMEOUT 1800 COST 60)
endfunction()

# qv_whole_run_cost(TEST SECONDS)
# Starts a long program's whole run first on a fresh build, whose ctest has no
# timings yet, so it does not finish last on its own; a build without the
# program has no such run.
function(qv_whole_run_cost test seconds)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES COST ${seconds})
  endif()
endfunction()

# qv_test_properties(EXE REGEX [LABELS ...] [COST seconds])
# Sets LABELS and COST on the discovered tests of EXE whose full names match
# REGEX, once ctest has read EXE's list. LABELS replaces EXE's own labels, so
# give the whole list. Two uses:
# - the label sweep marks a wide table that runs the same library code as
#   other tests once more per row: the sanitizer run leaves it to the default
#   build, while the tests that reach the same code stay in both;
# - a COST (seconds) starts a long test first on a fresh build, whose ctest has
#   no timings yet, so it does not finish last on its own.
function(qv_test_properties exe regex)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake)
  get_property(done DIRECTORY PROPERTY _QV_PROPERTY_SCRIPTS)
  if(NOT script IN_LIST done)
    file(WRITE ${script} "")
    set_property(DIRECTORY APPEND PROPERTY _QV_PROPERTY_SCRIPTS ${script})
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
  cmake_parse_arguments(ARG "" "COST" "LABELS" ${ARGN})
  set(props)
  if(ARG_LABELS)
    string(APPEND props " LABELS [==[${ARG_LABELS}]==]")
  endif()
  if(ARG_COST)
    string(APPEND props " COST ${ARG_COST}")
  endif()
  file(APPEND ${script} "foreach(t IN LISTS ${exe}_TESTS)\n  if(t MATCHES [==[${regex}]==])\n"
                        "    set_tests_properties(\"\${t}\" PROPERTIES${props})\n  endif()\nendforeach()\n")
endfunction()

# qv_deliverable(NAME MODEL SOURCE EXPORTS LIBS ...)
# A thin shared library for one model: exact file name (no lib prefix, .so),
# hidden visibility, only the names in the EXPORTS lists visible, $ORIGIN run path.
function(qv_deliverable name)
  cmake_parse_arguments(ARG "" "MODEL" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${QV_DELIVERABLE_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
  target_compile_definitions(${name} PRIVATE QV_MODEL_ID=${ARG_MODEL})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # The export list is the one list of exported names: it makes the version
  # script here and is read again by the smoke test.
  set(exported)
  foreach(list_file ${ARG_EXPORTS})
    file(STRINGS ${list_file} names REGEX "^[A-Za-z_]")
    list(APPEND exported ${names})
  endforeach()
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  list(JOIN exported ";\n    " body)
  file(WRITE ${vs} "{\n  global:\n    ${body};\n  local: *;\n};\n")
  target_link_options(${name} PRIVATE -Wl,--version-script=${vs})
  # clang leaves the sanitizer runtime to the program that loads the library,
  # so under sanitizers its references stay open until load time.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND QV_SANITIZER_BUILD))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
endfunction()

# qv_fuzz_target(NAME SOURCES ... LIBS ... SEED_GENERATOR TARGET)
# One fuzz target per parser of outside input. SOURCES define
# LLVMFuzzerTestOneInput; SEED_GENERATOR is an executable target that writes
# a small seed corpus into the folder given as its only argument; the build
# runs it into <binary dir>/NAME_seeds.
# With QV_FUZZ (clang) the target is a libFuzzer program: ctest replays the
# seeds (fuzz.NAME.seeds) and fuzzes for QV_FUZZ_SECONDS (fuzz.NAME.run),
# both labelled fuzz. Without it the target links our replay main, and a fast
# test runs every seed through it, so each target builds and its seeds pass
# in any build; with QV_FUZZ_TARGETS off as well, the target and its seed
# generator are left unbuilt.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEED_GENERATOR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_SEED_GENERATOR)
    message(FATAL_ERROR "qv_fuzz_target(${name}): SOURCES and SEED_GENERATOR are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_fuzz_target(${name}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  # The corpus is rewritten whole when the generator changes, so no seed
  # of an older generator lingers.
  set(seeds ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_seeds.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${seeds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
    COMMAND ${ARG_SEED_GENERATOR} ${seeds}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARG_SEED_GENERATOR}
    COMMENT "Writing the seeds of ${name}"
    VERBATIM)
  add_custom_target(${name}_corpus DEPENDS ${stamp})

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(TARGET qvplatform_testing)
    target_link_libraries(${name} PRIVATE qvplatform_testing)
  endif()
  add_dependencies(${name} ${name}_corpus)
  add_dependencies(qv_fuzz_targets ${name})

  if(QV_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
    add_test(NAME fuzz.${name}.seeds COMMAND ${name} -runs=0 ${seeds})
    # New inputs go to a work folder, never into the generated seeds; a
    # crashing input is kept in the artifact folder for replay.
    file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
    add_test(NAME fuzz.${name}.run
             COMMAND ${name} -max_total_time=${QV_FUZZ_SECONDS} -seed=${QV_FUZZ_SEED} -timeout=10 -rss_limit_mb=2048
                     -artifact_prefix=${work}/artifacts/ ${work}/corpus ${seeds})
    set_tests_properties(fuzz.${name}.seeds fuzz.${name}.run PROPERTIES LABELS fuzz)
  else()
    target_link_libraries(${name} PRIVATE qv_fuzz_replay)
    if(QV_FUZZ_TARGETS)
      add_test(NAME fuzz.${name}.seeds COMMAND ${name} ${seeds})
      set_tests_properties(fuzz.${name}.seeds PROPERTIES LABELS fast)
    else()
      set_target_properties(${name} ${ARG_SEED_GENERATOR} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
endfunction()
