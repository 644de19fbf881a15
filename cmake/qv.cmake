# Build helpers shared by every module.

# The one list of models, with their family. Every deliverable is stamped from it.
set(QV_MODELS kd kf rh rj rn rt)
set(QV_FAMILY_kd A)
set(QV_FAMILY_kf A)
set(QV_FAMILY_rh B)
set(QV_FAMILY_rj B)
set(QV_FAMILY_rn B)
set(QV_FAMILY_rt B)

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
