cmake_minimum_required(VERSION 3.25)
# A tree whose grid model includes a view: the layer check must refuse it, and only it.
# Run with -DPROJECT_SOURCE_DIR=<empty folder> -DLAYERS=<path of Layers.cmake>.
file(REMOVE_RECURSE "${PROJECT_SOURCE_DIR}")
foreach(folder src/JSON src/presenze/model src/update src/app src/presenze)
    file(MAKE_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
endforeach()
# What a model may include: another model, the grids' geometry, the document.
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/GrigliaDipendenteModel.h"
    "#include \"presenze/GrigliaModel.h\"\n#include \"presenze/model/documentopresenze.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/GrigliaDipendenteModel.cpp"
    "#include \"presenze/GrigliaDipendenteModel.h\"\n#include \"presenze/GeometriaGriglie.h\"\n")
# A view and the window may include models.
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/GrigliaPresenzeView.cpp"
    "#include \"presenze/GrigliaPresenzeModel.h\"\n#include \"presenze/FormPresenzeU.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/GrigliaPresenzeModel.cpp"
    "#include \"presenze/GrigliaPresenzeModel.h\"\n#include \"presenze/GrigliaPresenzeView.h\"\n")
include("${LAYERS}")
presenze_check_layers()
