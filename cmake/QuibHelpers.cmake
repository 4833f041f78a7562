# Settings shared by every target of the project.
add_library(quib_options INTERFACE)
target_compile_features(quib_options INTERFACE cxx_std_20)
target_compile_definitions(quib_options INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)
target_compile_options(quib_options INTERFACE
    -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# One precompiled header for the libraries and the program; the tests have
# their own (tests/CMakeLists.txt, where Qt Test's per-folder defines match).
# Other targets reuse them, so the Qt headers are parsed twice per build, not
# once per target.
file(WRITE ${CMAKE_BINARY_DIR}/pch_dummy.cpp "// carries the precompiled header\n")
add_library(quib_pch OBJECT ${CMAKE_BINARY_DIR}/pch_dummy.cpp)
target_link_libraries(quib_pch PUBLIC quib_options Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql)
target_precompile_headers(quib_pch PUBLIC ${PROJECT_SOURCE_DIR}/cmake/pch.h)


# AUTOMOC does not notice headers that a re-glob adds to a target, so a new
# Q_OBJECT class would link without its meta-object. Forget the moc timestamp
# whenever the source list changes.
function(quib_refresh_automoc name sources)
    string(MD5 digest "${sources}")
    if(NOT "${digest}" STREQUAL "${QUIB_SOURCES_DIGEST_${name}}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
        set(QUIB_SOURCES_DIGEST_${name} "${digest}" CACHE INTERNAL "")
    endif()
endfunction()

# quib_library(name SOURCES ... LIBS ...)
function(quib_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    quib_refresh_automoc(${name} "${ARG_SOURCES}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC quib_options ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE quib_pch)
    target_precompile_headers(${name} REUSE_FROM quib_pch)
    # Compiling a library's sources in batches parses the shared headers and
    # instantiates the common templates once per batch instead of once per file.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUIB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# quib_test_folder(folder SOURCES tst_*.cpp ... LIBS ...): one executable,
# tests_<folder>, holding every Qt Test of the folder; each source file is one
# CTest test (named after the file, labelled with the folder) run headless in a
# process of its own with throwaway config and data folders.
function(quib_test_folder folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(name tests_${folder})
    add_executable(${name} ${ARG_SOURCES})
    quib_refresh_automoc(${name} "${ARG_SOURCES}")
    target_link_libraries(${name} PRIVATE quib_options Qt6::Test ${ARG_LIBS})
    target_link_libraries(${name} PRIVATE quib_pch_test)
    target_precompile_headers(${name} REUSE_FROM quib_pch_test)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUIB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 4)
    target_compile_definitions(${name} PRIVATE
        QUIB_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        QUIB_BINARY_DIR="${CMAKE_BINARY_DIR}/bin")
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(test ${source} NAME_WE)
        add_test(NAME ${test} COMMAND ${name} ${test})
        set(environment QT_QPA_PLATFORM=offscreen QUIB_TEST_SANDBOX=1)
        # A database test uses the run's PostgreSQL cluster (tests/CMakeLists.txt).
        # Read when configuring: a test that starts using the helpers later
        # starts a cluster of its own until the next configure.
        file(READ ${source} text)
        if(QUIB_PG_FIXTURE_DIR AND text MATCHES "DbTestEnv|DbTestCase|PgTestServer|dbbrowsertest\\.h")
            list(APPEND environment QUIB_TEST_PGSERVER=${QUIB_PG_FIXTURE_DIR})
            set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED pgserver)
        endif()
        # A test that saves through a failing device mounts it in a private
        # mount namespace of its own (tests/common/failingdevice.h).
        if(text MATCHES "FailingDevice")
            list(APPEND environment QUIB_TEST_PRIVATE_MOUNTS=1)
        endif()
        set_tests_properties(${test} PROPERTIES
            LABELS ${folder}
            TIMEOUT 300
            ENVIRONMENT "${environment}")
    endforeach()
endfunction()
