cmake_minimum_required(VERSION 3.25)
# A tree whose shell includes the attendance window: the layer check must refuse it.
# Run with -DPROJECT_SOURCE_DIR=<empty folder> -DLAYERS=<path of Layers.cmake>.
file(REMOVE_RECURSE "${PROJECT_SOURCE_DIR}")
foreach(folder src/JSON src/presenze/model src/update src/app src/presenze)
    file(MAKE_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
endforeach()
file(WRITE "${PROJECT_SOURCE_DIR}/src/app/main.cpp" "#include \"presenze/finestra/FormPresenzeU.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/app/MDIFormU.cpp"
    "#include \"app/MDIFormU.h\"\n#include \"presenze/model/documentopresenze.h\"\n"
    "  #  include \"presenze/finestra/FormPresenzeU.h\"\n")
include("${LAYERS}")
presenze_check_layers()
