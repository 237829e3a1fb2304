# Layers: core includes neither windows nor Widgets; the shell (src/app) and the attendance
# window (src/presenze) never include each other; only the program's main.cpp knows both;
# the grid models of the window include no view and not the window.
# Checked when the project is configured (and by a test on a tree with a back edge).

# presenze_check_layer(<folder> <regex> [FILES <glob>] [ALLOW <regex>] [EXCEPT <file>...])
# Stops with an error when a header or source file in <folder> or any folder below it (those
# whose name matches <glob> before the extension, when given) has an #include whose target
# (the text from the opening quote or bracket) matches <regex> and not the ALLOW one.
function(presenze_check_layer folder regex)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "FILES;ALLOW" "EXCEPT")
    if(NOT arg_FILES)
        set(arg_FILES "*")
    endif()
    file(GLOB_RECURSE files "${PROJECT_SOURCE_DIR}/${folder}/${arg_FILES}.h"
        "${PROJECT_SOURCE_DIR}/${folder}/${arg_FILES}.cpp")
    foreach(file IN LISTS files)
        get_filename_component(name "${file}" NAME)
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}/${folder}" "${file}")
        if(name IN_LIST arg_EXCEPT)
            continue()
        endif()
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" target "${line}")
            if(arg_ALLOW AND target MATCHES "^(${arg_ALLOW})")
                continue()
            endif()
            if(target MATCHES "^(${regex})")
                message(FATAL_ERROR
                    "${folder}/${shown} includes ${target}: that layer may not include it")
            endif()
        endforeach()
    endforeach()
endfunction()

function(presenze_check_layers)
    # Every header of the windows (src/presenze and its rooms), the core's (presenze/model)
    # excepted.
    set(window "\"presenze/")
    set(core "\"presenze/model/")
    set(widgets "\"app/|${window}|<Qt(Widgets|Gui)/|<QWidget|<QApplication")
    presenze_check_layer(src/JSON "${widgets}" ALLOW "${core}")
    presenze_check_layer(src/presenze/model "${widgets}" ALLOW "${core}")
    presenze_check_layer(src/update "${widgets}" ALLOW "${core}")
    presenze_check_layer(src/registro "${widgets}" ALLOW "${core}")
    presenze_check_layer(src/app "${window}" ALLOW "${core}" EXCEPT main.cpp)
    presenze_check_layer(src/presenze "\"app/")
    # The grid models know the document and the grids' geometry, never a view or the window.
    presenze_check_layer(src/presenze/griglie "${window}" FILES "Griglia*Model"
        ALLOW "${core}|\"presenze/griglie/(Griglia[A-Za-z]*Model|GeometriaGriglie)\\.h")
endfunction()
