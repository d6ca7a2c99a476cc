# The score board's pages, the score chart and the rendered answers kept in memory: a library the
# server links (kv_board_pages), the build tool that turns the generated title and digit sheets
# into the style sheet's pictures, and their tests. Included once, from the top folder after
# src/kv_board/.
include_guard(GLOBAL)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(KV_BOARD_CAIRO REQUIRED IMPORTED_TARGET cairo)

set(KV_BOARD_DIR ${CMAKE_CURRENT_LIST_DIR})
add_executable(kv_board_pictures ${KV_BOARD_DIR}/page_pictures_main.cpp)
target_link_libraries(kv_board_pictures PRIVATE kvgame PkgConfig::KV_BOARD_CAIRO)
set_target_properties(kv_board_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/src/kv_board)

set(KV_BOARD_PICTURES ${CMAKE_BINARY_DIR}/src/kv_board/page_pictures_data.cpp)
add_custom_command(
    OUTPUT ${KV_BOARD_PICTURES}
    COMMAND kv_board_pictures ${KV_BIN_DIR}/image/title.bmp ${KV_BIN_DIR}/image/number.bmp
        ${KV_BOARD_PICTURES}
    DEPENDS kv_board_pictures assets ${KV_BIN_DIR}/.assets-stamp
    COMMENT "Pictures of the score board's pages")

# The style sheet with its pictures; the pages and the chart beside it.
add_library(kv_board_style STATIC ${KV_BOARD_DIR}/page_style.cpp ${KV_BOARD_PICTURES})
target_include_directories(kv_board_style PUBLIC ${KV_SRC_DIR})
add_library(kv_board_pages STATIC ${KV_BOARD_DIR}/pages.cpp ${KV_BOARD_DIR}/score_chart.cpp
    ${KV_BOARD_DIR}/page_cache.cpp)
target_link_libraries(kv_board_pages PUBLIC kv_board_style kv_replay_core
    nlohmann_json::nlohmann_json)
# The server's own library compiles the pages with its sources; it needs the style sheet too.
if(TARGET kv_board_core)
    target_link_libraries(kv_board_core PUBLIC kv_board_style)
endif()

if(NOT KV_WITH_TESTS)
    return()
endif()
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(kv_board_pages_tests ${KV_BOARD_DIR}/tests/pages_test.cpp
    ${KV_BOARD_DIR}/tests/score_chart_test.cpp ${KV_BOARD_DIR}/tests/page_cache_test.cpp)
target_link_libraries(kv_board_pages_tests PRIVATE kv_board_pages GTest::gtest_main)
kv_test_program(kv_board_pages_tests)
target_compile_definitions(kv_board_pages_tests PRIVATE
    KV_REPLAYS_DIR="${CMAKE_SOURCE_DIR}/tests/replays")
set_target_properties(kv_board_pages_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/src/kv_board)
kv_gtest(kv_board_pages_tests LABELS unit tools)

# The pages in a real browser against a running server, when the server is built.
if(TARGET kv_board)
    add_test(NAME board.pages_in_chromium
        COMMAND bash ${KV_BOARD_DIR}/tests/chromium_test.sh $<TARGET_FILE:kv_board>
            $<TARGET_FILE:kv_replay> ${CMAKE_SOURCE_DIR}/tests/replays
            ${CMAKE_BINARY_DIR}/src/kv_board/screenshots)
    set_tests_properties(board.pages_in_chromium PROPERTIES LABELS "tools;board" SKIP_RETURN_CODE 77
        TIMEOUT 300)
endif()
