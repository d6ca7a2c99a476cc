# Test labels, so that a part of the suite can be run on its own (`ctest -L unit`, `make check`):
#   unit    fast tests of the game's logic and files, headless (`make check` runs these)
#   replay  whole flights recorded and played back, and the replay checks
#   sdl     the SDL platform's display-free logic
#   audio   the music on the real synthesizer
#   x11     the real programs under Xvfb
#   tools   the build tools, kv_replay and kv_board (every test of their folders gets it)
# A test may carry more than one label. `make test` runs every test, labelled or not.

# kv_gtest(TARGET LABELS label... [FILTER gtest-filter] [SERIAL]): the tests of a GoogleTest
# program, each a ctest test with these labels. FILTER takes a part of the program's tests (as
# --gtest_filter), so that one program can be split between labels by calling this once per part.
# SERIAL runs them with no other test beside them (a test that waits on work done at idle priority).
function(kv_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SERIAL" "FILTER" "LABELS")
    if(NOT arg_LABELS)
        message(FATAL_ERROR "kv_gtest(${target}): LABELS is required")
    endif()
    set(filter)
    if(arg_FILTER)
        set(filter TEST_FILTER ${arg_FILTER})
    endif()
    set(serial)
    if(arg_SERIAL)
        set(serial RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${filter}
        PROPERTIES LABELS "${arg_LABELS}" ${serial})
endfunction()

# kv_test_program(TARGET): a GoogleTest program builds at -Og with the test framework's header
# precompiled, which halves the time its sources take to compile. The game it drives keeps its
# optimised build in libraries of its own; no floating-point result depends on the level, since
# every build keeps -ffp-contract=off and exact maths.
function(kv_test_program target)
    # Tests share helpers by their path from the top ("tests/fixture.h").
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector>)
    target_compile_options(${target} PRIVATE -Og)
endfunction()

# kv_default_test_label(LABEL): every test added with add_test in the current folder that has no
# label when the folder's CMakeLists.txt ends gets LABEL.
function(kv_default_test_label label)
    # A deferred call reads its arguments when it runs: pass the label's value, not the variable.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _kv_label_unlabelled_tests [[${label}]])")
endfunction()

function(_kv_label_unlabelled_tests label)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} LABELS labels)
        if(NOT labels)
            set_tests_properties(${test} PROPERTIES LABELS ${label})
        endif()
    endforeach()
endfunction()

# Every folder under tools/, and kv_replay's and kv_board's, added so far labels all of its tests
# (and its subfolders') `tools`.
function(kv_label_tool_folders)
    get_property(folders DIRECTORY PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
        if(relative MATCHES "^(tools/|src/kv_replay$|src/kv_board$)")
            set_property(DIRECTORY ${folder} APPEND PROPERTY LABELS tools)
        endif()
    endforeach()
endfunction()
