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
function(qv_module_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# qv_module_tests(DIR LIBS ... [LABELS ...])
# Every tests/*_test.cpp becomes its own executable, so one broken test file
# cannot keep the others from building. Files under tests/support/ are shared
# helpers linked into each.
function(qv_module_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/tests/support/*.cpp)
  get_filename_component(mod ${dir} NAME)
  set(labels fast)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${mod}_${base})
    add_executable(${exe} ${t} ${support})
    target_include_directories(${exe} PRIVATE ${dir} ${dir}/tests)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Tests tagged e2e in their file name get the slow label.
    if(base MATCHES "e2e")
      set(tl e2e)
    else()
      set(tl ${labels})
    endif()
    gtest_discover_tests(${exe} TEST_PREFIX "${mod}." PROPERTIES LABELS "${tl}"
                         ENVIRONMENT "QV_BUILD_DIR=${CMAKE_BINARY_DIR}"
                         DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# qv_deliverable(NAME MODEL SOURCE EXPORTS LIBS ...)
# A thin shared library for one model: exact file name (no lib prefix, .so),
# hidden visibility, only the names in the EXPORTS list visible, $ORIGIN run path.
function(qv_deliverable name)
  cmake_parse_arguments(ARG "" "MODEL;EXPORTS" "SOURCES;LIBS" ${ARGN})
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
  file(STRINGS ${ARG_EXPORTS} exported REGEX "^[A-Za-z_]")
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  list(JOIN exported ";\n    " body)
  file(WRITE ${vs} "{\n  global:\n    ${body};\n  local: *;\n};\n")
  target_link_options(${name} PRIVATE -Wl,--version-script=${vs} -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_EXPORTS})
endfunction()

# qv_fuzz_target(NAME SOURCES ... LIBS ... SEED_GENERATOR TARGET)
# One fuzz target per parser of outside input. SOURCES define
# LLVMFuzzerTestOneInput; SEED_GENERATOR is an executable target that writes
# a small seed corpus into the folder given as its only argument.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEED_GENERATOR" "SOURCES;LIBS" ${ARGN})
endfunction()
