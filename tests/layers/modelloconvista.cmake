cmake_minimum_required(VERSION 3.25)
# A tree whose grid model includes a view: the layer check must refuse it, and only it.
# Run with -DPROJECT_SOURCE_DIR=<empty folder> -DLAYERS=<path of Layers.cmake>.
file(REMOVE_RECURSE "${PROJECT_SOURCE_DIR}")
foreach(folder src/JSON src/presenze/model src/update src/app src/presenze/griglie
        src/presenze/finestra)
    file(MAKE_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
endforeach()
# What a model may include: another model, the grids' geometry, the document.
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/griglie/GrigliaDipendenteModel.h"
    "#include \"presenze/griglie/GrigliaModel.h\"\n"
    "#include \"presenze/model/documentopresenze.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/griglie/GrigliaDipendenteModel.cpp"
    "#include \"presenze/griglie/GrigliaDipendenteModel.h\"\n"
    "#include \"presenze/griglie/GeometriaGriglie.h\"\n")
# A view and the window may include models.
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/griglie/GrigliaPresenzeView.cpp"
    "#include \"presenze/griglie/GrigliaPresenzeModel.h\"\n"
    "#include \"presenze/finestra/FormPresenzeU.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/finestra/FormPresenzeU.cpp"
    "#include \"presenze/griglie/GrigliaPresenzeModel.h\"\n")
file(WRITE "${PROJECT_SOURCE_DIR}/src/presenze/griglie/GrigliaPresenzeModel.cpp"
    "#include \"presenze/griglie/GrigliaPresenzeModel.h\"\n"
    "#include \"presenze/griglie/GrigliaPresenzeView.h\"\n")
include("${LAYERS}")
presenze_check_layers()
