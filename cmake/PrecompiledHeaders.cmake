# Clang parses the system headers that nearly every file includes once into a
# precompiled header per level (Qt Core, Qt Widgets, the tests'), which every
# library of that level reuses: without it each unity batch parsed them again,
# most of a batch's time. A level's header is built by a target of its own that
# links only the system libraries, so it is ready at the start of the build.
# Only Clang: with GCC it saved a few per cent.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  option(VERDANE_PRECOMPILED_HEADERS "Reuse precompiled system headers" ON)
else()
  set(VERDANE_PRECOMPILED_HEADERS OFF)
endif()
set(VERDANE_PCH_core
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <string_view> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QCoroTask> <nlohmann/json.hpp>)
set(VERDANE_PCH_widgets ${VERDANE_PCH_core}
  <QApplication> <QColor> <QEvent> <QFrame> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QMouseEvent>
  <QPainter> <QPainterPath> <QPlainTextEdit> <QPushButton> <QScrollArea> <QScrollBar> <QToolButton>
  <QVBoxLayout> <QWidget>)

# verdane_precompiled_headers(<target> <level> [<headers>]): given the headers,
# <target> builds the level's precompiled header; without, it compiles with it.
function(verdane_precompiled_headers target level)
  if(NOT VERDANE_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT ARGN)
    get_property(owner GLOBAL PROPERTY VERDANE_PCH_OWNER_${level})
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # Without a time stamp in it, a header the compiler cache gives back is as
  # good as one just built.
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  set_property(GLOBAL PROPERTY VERDANE_PCH_OWNER_${level} ${target})
endfunction()
if(VERDANE_PRECOMPILED_HEADERS)
  # A target builds its precompiled header for the language of its sources: one empty C++ file.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/precompiled_headers.cpp CONTENT "")
  add_library(verdane_pch_core OBJECT ${CMAKE_BINARY_DIR}/generated/precompiled_headers.cpp)
  target_compile_definitions(verdane_pch_core PRIVATE QT_NO_KEYWORDS)
  target_link_libraries(verdane_pch_core PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  verdane_precompiled_headers(verdane_pch_core core ${VERDANE_PCH_core})
  add_library(verdane_pch_widgets OBJECT ${CMAKE_BINARY_DIR}/generated/precompiled_headers.cpp)
  target_compile_definitions(verdane_pch_widgets PRIVATE QT_NO_KEYWORDS)
  target_link_libraries(verdane_pch_widgets PRIVATE Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
  verdane_precompiled_headers(verdane_pch_widgets widgets ${VERDANE_PCH_widgets})
endif()
