# Build helpers shared by every folder.
#
# halvorine_library([LIBS <link items>...])
#   Makes the static library of the calling source folder from its *.cpp and *.c
#   files. The name comes from the folder: media/graphics/image -> media_graphics_image.
#   A folder without sources makes no library.
#
# halvorine_tests([LIBS <link items>...])
#   Called from tests/<folder>; makes the GoogleTest executable for <folder> and
#   registers its tests, labelled by folder (media/base; select a layer with -L "^media").

set(HALVORINE_WARNINGS -Wall -Wextra)
# Link with lld where it is installed: the build links some 170 programs with full
# debug information, which the default linker takes about four times as long over.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld HALVORINE_HAVE_LLD)
if(HALVORINE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
add_compile_options(-ffp-contract=off)
# Programs are linked with their debug sections compressed: a tree links some 170
# programs, each with the debug information of every library it uses, which
# uncompressed take twice the disk (about 6 GB for the test build alone).
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib HALVORINE_HAVE_COMPRESSED_DEBUG)
if(HALVORINE_HAVE_COMPRESSED_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)

if(HALVORINE_SANITIZE)
  set(HALVORINE_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${HALVORINE_SAN_FLAGS})
  add_link_options(${HALVORINE_SAN_FLAGS})
  # Its programs load at a fixed address: each test runs in a process of its own, and
  # relocating a position-independent program of this size took 0.1 s of the 0.25 s
  # that each start cost.
  add_link_options(-no-pie)
endif()

if(HALVORINE_TSAN)
  set(HALVORINE_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${HALVORINE_TSAN_FLAGS})
  add_link_options(${HALVORINE_TSAN_FLAGS})
endif()

if(HALVORINE_FUZZ)
  set(HALVORINE_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${HALVORINE_FUZZ_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# What code that only checks other code compiles with in the ordinary build (the
# checking builds compile everything so): test programs and the fuzz-seed replays.
set(HALVORINE_LIGHT_CODE $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)

set_property(GLOBAL PROPERTY HALVORINE_LIBS "")
set(HALVORINE_TEST_BATCH 8 CACHE STRING "Sources a test program compiles in one batch")

function(halvorine_folder_name out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

function(halvorine_library)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  halvorine_folder_name(folder)
  string(REPLACE "/" "_" name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${HALVORINE_WARNINGS})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY HALVORINE_LIBS ${name})
endfunction()

# Links every folder library into target, in one group so that folders may call
# each other within the layer rule without caring about link order.
# With WITHOUT_RUNTIME the script system's libraries are left out: the layers below
# it never call it, so their tests build and link without it.
function(halvorine_link_all target)
  cmake_parse_arguments(ARG "WITHOUT_RUNTIME" "" "" ${ARGN})
  get_property(libs GLOBAL PROPERTY HALVORINE_LIBS)
  if(ARG_WITHOUT_RUNTIME)
    list(FILTER libs EXCLUDE REGEX "^runtime_")
  endif()
  halvorine_link_group(${target} PRIVATE ${libs})
endfunction()

# Links libs into target as one group, then the thread library.
function(halvorine_link_group target scope)
  if(ARGN)
    string(REPLACE ";" "," group "${ARGN}")
    target_link_libraries(${target} ${scope} "$<LINK_GROUP:RESCAN,${group}>")
  endif()
  find_package(Threads REQUIRED)
  target_link_libraries(${target} ${scope} Threads::Threads)
endfunction()

# halvorine::media, the one target a program written on the media layer links: every
# media and platform library in one group (the folders call each other), with the
# libraries they use and the include paths of "media/..." and "platform/..." headers.
# Called once the media folders are added.
function(halvorine_media_target)
  get_property(libs GLOBAL PROPERTY HALVORINE_LIBS)
  list(FILTER libs INCLUDE REGEX "^(media|platform)_")
  add_library(halvorine_media INTERFACE)
  add_library(halvorine::media ALIAS halvorine_media)
  halvorine_link_group(halvorine_media INTERFACE ${libs})
  target_include_directories(halvorine_media INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/gen)
endfunction()

function(halvorine_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name ${folder})
  string(REGEX REPLACE "/.*" "" layer ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources} $<TARGET_OBJECTS:halvorine_own_folder>)
  target_compile_options(test_${name} PRIVATE ${HALVORINE_WARNINGS})
  # Test programs compile in batches of sources in every build, the ordinary one too:
  # their files share the heavy headers (GoogleTest, the runtime, the media layer), and a
  # batch parses them once where separate files took two to three times as long. A change
  # to one test file recompiles its batch.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${HALVORINE_TEST_BATCH})
  # The tests' own code compiles lighter than the code under test, which keeps its
  # optimisation: unoptimised in the checking builds (under the sanitizers that halves
  # its compile time), lightly optimised with line tables in the others (half the time
  # of full optimisation with full debug information). Batches of test files give
  # their fixtures in anonymous namespaces to tests of another file's position, which
  # GCC would warn of.
  target_compile_options(test_${name} PRIVATE -Wno-subobject-linkage)
  if(HALVORINE_SANITIZE OR HALVORINE_TSAN)
    target_compile_options(test_${name} PRIVATE -O0)
  else()
    target_compile_options(test_${name} PRIVATE ${HALVORINE_LIGHT_CODE})
  endif()
  if(layer STREQUAL "media" OR layer STREQUAL "platform")
    halvorine_link_all(test_${name} WITHOUT_RUNTIME)
  else()
    halvorine_link_all(test_${name})
  endif()
  target_link_libraries(test_${name} PRIVATE GTest::gmock GTest::gtest_main ${ARG_LIBS})
  target_compile_definitions(test_${name} PRIVATE
    HALVORINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HALVORINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Each test on its own, labelled by folder and "each"; and the program once as a
  # whole, labelled "whole": its tests must hold in any order and beside each other in
  # one process, which one test per process never shows, and on their own, which one
  # process for all never shows. The whole runs go first, being the longest.
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${folder}\\\\\\\\\\\\\;each")  # the list passes through three expansions
  add_test(NAME whole.test_${name} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(whole.test_${name} PROPERTIES LABELS "whole" TIMEOUT 1500 COST 1000)
endfunction()
